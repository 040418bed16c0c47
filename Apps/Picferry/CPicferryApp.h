// The photo transfer wizard's application object: it reads the source named
// on the command line into the image database while a progress box shows,
// then runs the wizard on the main thread; the program ends with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Apps/Picferry/AppDatabase.h"
#include "Apps/Picferry/ImageDatabase.h"
#include "Apps/Picferry/LeftoverTempCopies.h"
#include "Platform/ui/afx/AfxWin.h"

class CPicferryApp : public CWinApp {
    // Held from the start until the photos' temporary copies are gone with
    // m_images (declared after it, so destroyed before it).
    std::unique_ptr<LeftoverTempCopies> m_running;

public:
    explicit CPicferryApp(std::vector<std::u16string> arguments);
    ~CPicferryApp() override;

    // Always FALSE: the wizard is the whole program.
    BOOL InitInstance() override;
    // Reads the source again (after clearing the database); true with at
    // least one photo, false on a silent failure. No photo shows message 790
    // and throws.
    bool InitializeImageDatabase();
    // Asks the user for a folder in the shell's folder browser, titled with
    // language string `titleId`: only `root` or a folder inside it can be
    // chosen ("" or a root that is not there: any folder). "" when cancelled.
    std::u16string BrowseForFolder(UINT titleId, const std::u16string& root);
    // The help command (F1 or ID_HELP) goes to the framework's help handler,
    // which opens the installed language's help at the active page's topic.
    BOOL OnCmdMsg(UINT id) override;

    ImageDatabase m_images;
    AppDatabase m_applications;  // empty until the destination page first shows
    std::u16string m_destination;
    // m_destination is a dated folder page 2 made for this transfer: a
    // wizard cancelled on page 3 removes it again while it holds nothing.
    bool m_destinationMade = false;
    int m_editorIndex = -1;
    bool m_deleteOriginals = false;

private:
    std::u16string m_source;  // the first command-line argument
    bool m_hasSource;
};

constexpr UINT kStringSheetTitle = 102;
constexpr UINT kStringCaption = 759;
constexpr UINT kStringPageText = 760;
constexpr UINT kStringSelectAll = 761;
constexpr UINT kStringFinding = 762;
constexpr UINT kStringNoPhotos = 790;
constexpr UINT kStringBrowseTitle = 793;
constexpr UINT kStringTransferHeading = 763;
constexpr UINT kStringTransferProgress = 764;
constexpr UINT kStringTransferComplete = 765;
constexpr UINT kStringDeleteFailed = 766;
constexpr UINT kStringLocationHeading = 767;
constexpr UINT kStringFolderLabel = 768;
constexpr UINT kStringBrowse = 769;
constexpr UINT kStringOpenEditor = 770;
constexpr UINT kStringDeleteOriginals = 771;
constexpr UINT kStringDiskFull = 772;
constexpr UINT kStringNoSuchFolder = 773;
constexpr UINT kStringCopyDenied = 774;
constexpr UINT kStringNameTooLong = 775;
constexpr UINT kStringDeleting = 776;
constexpr UINT kStringPhotoNumber = 777;
constexpr UINT kStringPercent = 778;
constexpr UINT kStringCopyFailed = 784;
constexpr UINT kStringEditorFailed = 785;
constexpr UINT kStringDestinationBrowseTitle = 792;
constexpr UINT kStringAllFailed = 794;
constexpr UINT kStringPageFailed = 795;
constexpr UINT kStringBadTitle = 61204;
