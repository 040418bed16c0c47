// The help of the user's language (chosen as the language packs are).
#pragma once

#include <string>

#include "Platform/ui/UiTypes.h"

// The full path of the help file of the user's language, in the program folder.
std::u16string LocalizedHelpFilePath();

// Opens the help file's table of contents for `owner`, by the file's full
// path in the program folder; true when the help window came back.
bool OpenLocalizedHelp(HWND owner);
