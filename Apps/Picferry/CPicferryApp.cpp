// CPicferryApp: start-up, reading the source, the folder browser and help.
#include "Apps/Picferry/CPicferryApp.h"

#include <memory>
#include <stdexcept>

#include "Apps/Picferry/CPicferryPropertySheet.h"
#include "Apps/Picferry/CSelectImagesPage.h"
#include "Apps/Picferry/CSelectLocationPage.h"
#include "Apps/Picferry/CTransferringPage.h"
#include "Apps/Picferry/Image.h"
#include "Apps/Picferry/ImageFiles.h"
#include "Apps/Picferry/ProgressMessage.h"
#include "Apps/Picferry/WizardMessageBox.h"
#include "Common/Headers/LocalizedHelp.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/com/TaskMemory.h"
#include "Platform/shell/BrowseForFolder.h"

// The first argument names the source; with no arguments m_hasSource stays false and InitInstance
// returns at once. The folder chooser handed to m_images captures this, so it asks through
// BrowseForFolder with the wizard as owner while the sheet runs.
CPicferryApp::CPicferryApp(std::vector<std::u16string> arguments)
    : m_source(arguments.empty() ? std::u16string() : arguments.front()), m_hasSource(!arguments.empty()) {
    m_helpFilePath = LocalizedHelpFilePath();
    m_images.SetFolderChooser(
        [this](const std::u16string& root) { return BrowseForFolder(kStringBrowseTitle, root); });
}

CPicferryApp::~CPicferryApp() = default;

BOOL CPicferryApp::InitInstance() {
    Enable3dControls();
    if (!m_hasSource) return FALSE;
    // Made only once a source exists, over the temporary folder.
    m_running = std::make_unique<LeftoverTempCopies>(TemporaryFolder());
    SetDialogBkColor(RGB(255, 255, 255), RGB(0, 0, 0));
    try {
        // False here is a silent failure and shows no wizard; no photos throws, which the catch
        // below absorbs.
        if (InitializeImageDatabase()) {
            CSelectImagesPage selectImages(*this);
            CSelectLocationPage selectLocation(*this);
            // The pages are locals that outlive DoModal; the transfer page keeps a reference to
            // selectImages, so that page is built first.
            CTransferringPage transferring(*this, selectImages);
            CPicferryPropertySheet sheet(StResourceString(kStringSheetTitle), nullptr, 0);
            sheet.AddPage(&selectImages);
            sheet.AddPage(&selectLocation);
            sheet.AddPage(&transferring);
            sheet.SetWizardMode();
            // The sheet lives on this stack, so m_pMainWnd is cleared after DoModal and in the
            // catch, and nothing later sees a destroyed window.
            m_pMainWnd = &sheet;
            sheet.DoModal();
            m_pMainWnd = nullptr;
        }
    } catch (...) {
        // Every failure not handled by a page ends the program without a word.
        m_pMainWnd = nullptr;
    }
    return FALSE;
}

bool CPicferryApp::InitializeImageDatabase() {
    // The progress box stays up for the whole read and goes when this method returns or throws.
    ProgressMessage progress;
    m_images.Clear();
    try {
        m_images.Initialize(m_source);
    } catch (...) {
        return false;
    }
    if (m_images.GetImageCount() > 0) return true;
    // At start-up m_pMainWnd is still null, so the message box has no owner.
    WizardMessageBox(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, kStringNoPhotos, MB_ICONWARNING);
    throw std::runtime_error("No images found in CPicferryApp::InitializeImageDatabase");
}

std::u16string CPicferryApp::BrowseForFolder(UINT titleId, const std::u16string& root) {
    PIDLIST_ABSOLUTE rootList = nullptr;
    // A root that does not parse falls back to no root, and any folder can then be chosen.
    if (!root.empty() && FAILED(SHParseDisplayName(root.c_str(), nullptr, &rootList, 0, nullptr))) rootList = nullptr;
    const StResourceString title(titleId);
    BROWSEINFOW info{};
    info.hwndOwner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    info.pidlRoot = rootList;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    CoTaskMemFree(rootList);
    WCHAR path[MAX_PATH];
    std::u16string folder;
    // A chosen item with no file-system path leaves the result empty, the same as Cancel.
    if (chosen && SHGetPathFromIDListW(chosen, path)) folder = path;
    CoTaskMemFree(chosen);
    return folder;
}

BOOL CPicferryApp::OnCmdMsg(UINT id) {
    // Only ID_HELP is handled here; FALSE lets every other command go on to other handlers.
    if (id != ID_HELP) return FALSE;
    OnHelp();
    return TRUE;
}
