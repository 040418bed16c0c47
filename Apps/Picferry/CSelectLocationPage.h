// Page 2 of the wizard: the folder that receives the copies (by default the
// user's My Pictures, where each transfer gets a new folder named by the
// date), whether a photo editor is started on the copies afterwards and
// which one, and whether the photos are deleted from the source after a
// complete transfer. Next stores the decisions in the application for the
// transfer page. The editors are looked for on the page's first showing.
#pragma once

#include "Platform/registry/Registry.h"
#include "Platform/ui/afx/AfxWin.h"

class CPicferryApp;

class CSelectLocationPage : public CPropertyPage {
public:
    explicit CSelectLocationPage(CPicferryApp& app);

    BOOL OnInitDialog() override;
    // Refuses to show (FALSE) when it cannot be made ready; the application
    // then holds no destination, which the transfer page refuses in turn.
    BOOL OnSetActive() override;
    // Stays (-1) when the folder does not exist.
    LRESULT OnWizardNext() override;

    // The folder the copies go into: a new dated folder when `m_folder` is My
    // Pictures, else `m_folder` itself (also when the dated one can't be made).
    std::u16string MakeDestinationFolder();
    bool IsMyPictures(const std::u16string& folder);
    // The text of a value under HKEY_CURRENT_USER; "" when it is missing.
    static std::u16string ReadShellFolder(LPCWSTR key, LPCWSTR valueName);

    static constexpr UINT kTemplate = 131;
    static constexpr int kHeadingId = 1019;
    static constexpr int kFolderLabelId = 1020;
    static constexpr int kFolderId = 1009;
    static constexpr int kBrowseId = 1010;
    static constexpr int kOpenEditorId = 1002;
    static constexpr int kEditorsId = 1011;
    static constexpr int kDeleteId = 1003;

    CString m_folder;
    int m_openEditor = 0;
    int m_deleteSourcePhotos = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillEditorList();
    void OnBrowse();
    void OnOpenWithClicked();
    void OnFolderChanged();

    CPicferryApp& m_app;
    CWnd m_editors;
    bool m_editorsFilled = false;
};

inline constexpr char16_t kShellFoldersKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr char16_t kMyPicturesValue[] = u"My Pictures";
