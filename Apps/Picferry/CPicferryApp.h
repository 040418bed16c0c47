// The photo transfer wizard's application object: it reads the source named
// on the command line into the image database while a progress box shows,
// then runs the wizard on the main thread; the program ends with it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Apps/Picferry/ImageDatabase.h"
#include "Platform/ui/afx/AfxWin.h"

class CPicferryApp : public CWinApp {
public:
    // Asks for a folder inside `root` ("" for anywhere) under title `titleId`;
    // "" when cancelled.
    using FolderBrowser = std::function<std::u16string(UINT titleId, const std::u16string& root)>;

    explicit CPicferryApp(std::vector<std::u16string> arguments);
    ~CPicferryApp() override;

    // Always FALSE: the wizard is the whole program.
    BOOL InitInstance() override;
    // Reads the source again (after clearing the database); true with at
    // least one photo, false on a silent failure. No photo shows message 790
    // and throws.
    bool InitializeImageDatabase();
    std::u16string BrowseForFolder(UINT titleId, const std::u16string& root);
    void WinHelp();

    // FIXME: the window layer has no folder browser dialog yet; the folder
    // comes from this browser (a test's or the simulated user's), and without
    // one the browse counts as cancelled.
    void SetFolderBrowser(FolderBrowser browser) { m_browser = std::move(browser); }

    ImageDatabase m_images;
    std::u16string m_destination;
    int m_editorIndex = -1;
    bool m_deleteOriginals = false;

private:
    std::u16string m_source;  // the first command-line argument
    bool m_hasSource;
    FolderBrowser m_browser;
};

constexpr UINT kStringSheetTitle = 102;
constexpr UINT kStringCaption = 759;
constexpr UINT kStringPageText = 760;
constexpr UINT kStringSelectAll = 761;
constexpr UINT kStringFinding = 762;
constexpr UINT kStringNoPhotos = 790;
constexpr UINT kStringBrowseTitle = 793;
constexpr UINT kStringAllFailed = 794;
constexpr UINT kStringPageFailed = 795;
constexpr UINT kStringBadTitle = 61204;
