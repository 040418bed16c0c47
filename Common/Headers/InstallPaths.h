// Where setup puts the system: the program folder that holds the language
// packs, the help files and the programs, as the Run value (ProductKeys.h)
// names it.
// Files of the program folder are always opened by their full path, never
// looked for by name.
#pragma once

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Headers/ProductKeys.h"
#include "Platform/base/WinError.h"
#include "Platform/registry/Registry.h"

inline constexpr std::u16string_view kInstallLanguageValue = u"INSTALL_LANGUAGE";

// The folder setup installs into, taken when the Run value is absent.
inline constexpr std::u16string_view kInstallFolder = u"C:\\Program Files\\Varnel\\Varnel Photo Printer 770";

// How the Run value is read; the functions below are what callers use.
namespace install_paths_detail {

// Far beyond any command setup writes; a longer value is taken as unusable.
inline constexpr DWORD kMaxCommandBytes = 32 * 1024;

enum class RunValue { eAbsent, eUnusable, eRead };

inline RunValue ReadRunCommand(std::u16string& command) {
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstallPathRegKey, 0, KEY_READ, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return RunValue::eAbsent;
    if (opened != ERROR_SUCCESS) return RunValue::eUnusable;
    DWORD type = 0, size = 0;
    LSTATUS rc = RegQueryValueExW(key, kInstallPathRegValueName, nullptr, &type, nullptr, &size);
    RunValue result = RunValue::eUnusable;
    if (rc == ERROR_FILE_NOT_FOUND) {
        result = RunValue::eAbsent;
    } else if (rc == ERROR_SUCCESS && type == REG_SZ && size <= kMaxCommandBytes) {
        std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, 0);
        rc = RegQueryValueExW(key, kInstallPathRegValueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
        if (rc == ERROR_SUCCESS && type == REG_SZ) {
            // The stored text may or may not end in a terminator.
            const std::u16string_view stored(text.data(), size / sizeof(WCHAR));
            command = std::u16string(stored.substr(0, stored.find(u'\0')));
            result = RunValue::eRead;
        }
    }
    RegCloseKey(key);
    return result;
}

}  // namespace install_paths_detail

// Whether a folder is a full path on one of the machine's drives: "C:" or
// "C:\..." without quotes. A bare name, a relative or a network path is not.
inline bool IsDriveFolder(std::u16string_view folder) {
    const bool drive = folder.size() >= 2 && ((folder[0] >= u'A' && folder[0] <= u'Z') ||
                                              (folder[0] >= u'a' && folder[0] <= u'z')) && folder[1] == u':';
    return drive && (folder.size() == 2 || folder[2] == u'\\') && folder.find(u'"') == std::u16string_view::npos;
}

// The folder of a Run command: its program path (the text between the
// quotes when it starts with one, else the whole text) up to its last
// backslash; empty when there is none or it is no full path on a drive
// (IsDriveFolder), so that nothing is opened from a folder setup never named.
inline std::u16string FolderOfCommand(std::u16string_view command) {
    std::u16string_view program = command;
    if (!program.empty() && program.front() == u'"') {
        program.remove_prefix(1);
        program = program.substr(0, program.find(u'"'));
    }
    const size_t slash = program.rfind(u'\\');
    if (slash == std::u16string_view::npos || !IsDriveFolder(program.substr(0, slash))) return {};
    return std::u16string(program.substr(0, slash));
}

// The program folder: the folder of the status monitor's program as its Run
// value names it, without quotes; kInstallFolder when there is no such value.
// A value that names no folder (another type, no full path) gives the empty
// text, so that nothing is opened from a folder setup never named.
inline std::u16string InstallFolder() {
    try {
        std::u16string command;
        switch (install_paths_detail::ReadRunCommand(command)) {
        case install_paths_detail::RunValue::eAbsent: return std::u16string(kInstallFolder);
        case install_paths_detail::RunValue::eUnusable: return {};
        case install_paths_detail::RunValue::eRead: return FolderOfCommand(command);
        }
    } catch (const std::bad_alloc&) {
    }
    return {};
}

// The full path of a file of the program folder (the bare name when the
// folder is empty, which the full-path loaders refuse).
inline std::u16string InstalledFilePath(std::u16string_view fileName) {
    std::u16string path = InstallFolder();
    if (!path.empty()) path += u'\\';
    path += fileName;
    return path;
}
