// Where setup puts the system: the product's registry key and the program
// folder that holds the language packs, the help files and the programs.
// Files of the program folder are always opened by their full path, never
// looked for by name.
#pragma once

#include <string>
#include <string_view>

// HKEY_LOCAL_MACHINE\<kProductKey>: INSTALL_LANGUAGE and the other values setup writes.
inline constexpr std::u16string_view kProductKey = u"SOFTWARE\\Varnel\\Varnel Photo Printer 770";
inline constexpr std::u16string_view kInstallLanguageValue = u"INSTALL_LANGUAGE";

inline constexpr std::u16string_view kInstallFolder = u"C:\\Program Files\\Varnel\\Varnel Photo Printer 770";

// The full path of a file of the program folder.
inline std::u16string InstalledFilePath(std::u16string_view fileName) {
    std::u16string path(kInstallFolder);
    path += u'\\';
    path += fileName;
    return path;
}
