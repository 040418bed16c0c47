// The folders and settings a fresh machine has before anything is installed:
// the Windows and system folders, the product's program folder, the user's
// documents, pictures and temporary folders, and the registry.
#pragma once

#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"
#include "Platform/fs/KnownPaths.h"

inline constexpr std::u16string_view kProgramFolder = u"C:\\Program Files\\Varnel\\Varnel Photo Printer 770";

// Where the shell tells programs the user's folders are (HKEY_CURRENT_USER).
inline constexpr std::u16string_view kShellFoldersKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Every folder a new machine has, parents before children.
inline constexpr std::u16string_view kMachineFolders[] = {
    kWindowsDirectory,
    kSystemDirectory,
    kProgramFilesDirectory,
    u"C:\\Program Files\\Varnel",
    kProgramFolder,
    u"C:\\Documents and Settings",
    kUserProfileDirectory,
    kMyDocumentsDirectory,
    kMyPicturesDirectory,
    u"C:\\Documents and Settings\\User\\Local Settings",
    kTempDirectory,
};

// Creates the machine under MachineRoot(): the root folder, every folder of
// kMachineFolders, the registry database and the user's shell folder values.
// What exists already is kept. Returns ERROR_SUCCESS or the Win32 code of
// the first failure, with `message` saying what failed.
DWORD CreateMachine(std::string& message);
