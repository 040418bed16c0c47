// Opening the help of the user's language.
#include "Common/Headers/LocalizedHelp.h"

#include "Common/Headers/InstallPaths.h"
#include "Common/Headers/ResourceDLL.h"
#include "Platform/shell/HtmlHelp.h"

// Picks the language number, takes that language's help file name and places it in the install
// folder.
std::u16string LocalizedHelpFilePath() { return InstalledFilePath(LanguageFilesFor(ChooseLanguageNumber()).helpFile); }

bool OpenLocalizedHelp(HWND owner) {
    const std::u16string path = LocalizedHelpFilePath();
    // HtmlHelpW returns null on failure, so true means the contents page opened.
    return HtmlHelpW(owner, path.c_str(), HH_DISPLAY_TOC, 0) != nullptr;
}
