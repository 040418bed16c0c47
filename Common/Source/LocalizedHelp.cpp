// Opening the help of the user's language.
#include "Common/Headers/LocalizedHelp.h"

#include "Common/Headers/InstallPaths.h"
#include "Common/Headers/ResourceDLL.h"
#include "Platform/shell/HtmlHelp.h"

bool OpenLocalizedHelp(HWND owner) {
    const auto files = LanguageFilesFor(ChooseLanguageNumber());
    const std::u16string path = InstalledFilePath(files.helpFile);
    return HtmlHelpW(owner, path.c_str(), HH_DISPLAY_TOC, 0) != nullptr;
}
