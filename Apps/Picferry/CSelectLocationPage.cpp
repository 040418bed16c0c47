// CSelectLocationPage: the destination folder, the editor and deleting.
#include "Apps/Picferry/CSelectLocationPage.h"

#include <string>

#include "Apps/Picferry/CPicferryApp.h"
#include "Apps/Picferry/CPicferryPropertySheet.h"
#include "Apps/Picferry/EditorDiscovery.h"
#include "Apps/Picferry/WizardMessageBox.h"
#include "Common/Headers/BannerDialog.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/PathApi.h"
#include "Platform/shell/DateFormat.h"
#include "Platform/ui/ComboBox.h"

namespace {

// A path of MAX_PATH characters or more, or one that PathCanonicalizeW refuses, is compared as
// given.
std::u16string Canonical(const std::u16string& path) {
    if (path.size() >= MAX_PATH) return path;
    WCHAR out[MAX_PATH] = {};
    return PathCanonicalizeW(out, path.c_str()) ? std::u16string(out) : path;
}


}  // namespace

CSelectLocationPage::CSelectLocationPage(CPicferryApp& app) : CPropertyPage(kTemplate), m_app(app) {}

void CSelectLocationPage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kEditorsId, m_editors);
    DDX_Text(dx, kFolderId, m_folder);
    DDX_Check(dx, kOpenEditorId, m_openEditor);
    DDX_Check(dx, kDeleteId, m_deleteSourcePhotos);
}

BOOL CSelectLocationPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    SetControlTextFromResource(this, kHeadingId, kStringLocationHeading);
    SetControlTextFromResource(this, kFolderLabelId, kStringFolderLabel);
    SetControlTextFromResource(this, kOpenEditorId, kStringOpenEditor);
    SetControlTextFromResource(this, kDeleteId, kStringDeleteOriginals);
    SetControlTextFromResource(this, kBrowseId, kStringBrowse);
    SetWindowTextFromResource(this, kStringCaption);
    return TRUE;
}

BOOL CSelectLocationPage::OnSetActive() {
    // Until Next decides again there is no destination: a refusal below must
    // not leave the transfer page one from an earlier pass.
    m_app.m_destination.clear();
    m_app.m_destinationMade = false;
    try {
        if (auto* sheet = dynamic_cast<CPicferryPropertySheet*>(GetSheet())) sheet->PlacePage(this);
        // The editors are found and the folder is set to My Pictures only on the first showing;
        // later showings keep the user's choices.
        if (!m_editorsFilled) {
            m_editorsFilled = true;
            UpdateData(TRUE);
            FillEditorList();
            m_folder = ReadShellFolder(kShellFoldersKey, kMyPicturesValue);
            // Selects the first editor; with no editors the box has no selection, and Next stores
            // -1.
            m_editors.SendMessage(CB_SETCURSEL, 0);
            UpdateData(FALSE);
        }
        if (CPropertySheet* sheet = GetSheet()) sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        // Enables the editor box to match the check box.
        OnOpenWithClicked();
        return CPropertyPage::OnSetActive();
    } catch (...) {
        return FALSE;
    }
}

void CSelectLocationPage::FillEditorList() {
    // The list is kept in the application, so box index i is m_applications[i], which
    // m_editorIndex relies on.
    m_app.m_applications = DiscoverEditors();
    m_editors.SendMessage(CB_RESETCONTENT);
    for (size_t i = 0; i < m_app.m_applications.size(); ++i)
        m_editors.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_app.m_applications[i].m_title.c_str()));
}

BOOL CSelectLocationPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == kBrowseId && code == BN_CLICKED) OnBrowse();
    else if (id == kOpenEditorId && code == BN_CLICKED) OnOpenWithClicked();
    else if (id == kFolderId && code == EN_CHANGE) OnFolderChanged();
    else return CPropertyPage::OnCommand(wParam, lParam);
    return TRUE;
}

void CSelectLocationPage::OnOpenWithClicked() {
    UpdateData(TRUE);
    m_editors.EnableWindow(m_openEditor ? TRUE : FALSE);
}

// Next is offered only while the folder box holds text.
void CSelectLocationPage::OnFolderChanged() {
    UpdateData(TRUE);
    if (CPropertySheet* sheet = GetSheet())
        sheet->SetWizardButtons(m_folder.IsEmpty() ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

void CSelectLocationPage::OnBrowse() {
    UpdateData(TRUE);
    // UpdateData(TRUE) first keeps the typed text, and a cancelled browse (an empty result) leaves
    // the folder unchanged.
    const std::u16string chosen = m_app.BrowseForFolder(kStringDestinationBrowseTitle, u"");
    if (!chosen.empty()) m_folder = chosen;
    UpdateData(FALSE);
}

LRESULT CSelectLocationPage::OnWizardNext() {
    UpdateData(TRUE);
    const std::u16string folder(static_cast<LPCWSTR>(m_folder));
    if (!PathFileExistsW(folder.c_str())) {
        WizardMessageBox(m_hWnd, kStringNoSuchFolder, MB_OK);
        return -1;
    }
    m_app.m_destination = MakeDestinationFolder();
    // A destination that differs from the typed folder can only be a new dated folder that was
    // created.
    m_app.m_destinationMade = m_app.m_destination != folder;
    const LRESULT selected = m_editors.SendMessage(CB_GETCURSEL);
    // -1 when no editor is to be opened or none is selected.
    m_app.m_editorIndex = m_openEditor ? static_cast<int>(selected == CB_ERR ? -1 : selected) : -1;
    m_app.m_deleteOriginals = m_deleteSourcePhotos != 0;
    return CPropertyPage::OnWizardNext();
}

// Returns the folder itself unless it is My Pictures and the short date can be read.
std::u16string CSelectLocationPage::MakeDestinationFolder() {
    const std::u16string folder(static_cast<LPCWSTR>(m_folder));
    WCHAR date[MAX_PATH] = {};
    if (!IsMyPictures(folder) || GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, MAX_PATH) == 0)
        return folder;
    std::u16string day(date);
    // Slashes in the date become dashes, so the date stays a single path component.
    for (char16_t& c : day)
        if (c == u'/') c = u'-';
    // PathAppendW works within MAX_PATH characters, so a longer folder is used as it is.
    if (folder.size() >= MAX_PATH) return folder;
    WCHAR base[MAX_PATH] = {};
    folder.copy(base, folder.size());
    if (!PathAppendW(base, day.c_str())) return folder;
    std::u16string candidate = base;
    // Adds " 2", " 3" and so on until the name is free; with "X" and "X 2" present, "X 3" is used.
    for (int n = 2; PathFileExistsW(candidate.c_str()); ++n) candidate = std::u16string(base) + u" " + Utf8ToUtf16(std::to_string(n));
    // If the folder cannot be created, the chosen folder is used itself.
    return CreateDirectoryW(candidate.c_str(), nullptr) ? candidate : folder;
}

bool CSelectLocationPage::IsMyPictures(const std::u16string& folder) {
    return Canonical(ReadShellFolder(kShellFoldersKey, kMyPicturesValue)) == Canonical(folder);
}

std::u16string CSelectLocationPage::ReadShellFolder(LPCWSTR key, LPCWSTR valueName) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return u"";
    WCHAR buffer[MAX_PATH] = {};
    // bytes starts as the buffer size in bytes and returns the bytes written; the text is then cut
    // at the first null, if there is one.
    DWORD bytes = sizeof buffer;
    const LSTATUS status =
        RegQueryValueExW(opened, valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &bytes);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) return u"";
    // A value that fills the buffer brings no terminator of its own.
    const std::u16string_view text(buffer, bytes / sizeof(WCHAR));
    return std::u16string(text.substr(0, text.find(u'\0')));
}
