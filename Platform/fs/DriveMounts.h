// Drives other than C: are folders of the host mounted at a drive letter:
// <root>/<letter> is a symbolic link to the folder, so every process of the
// machine sees the drive while it is mounted and none once it is gone (a
// card taken out of its reader).
#pragma once

#include <filesystem>
#include <optional>

#include "Platform/base/WinTypes.h"

// Mounts the absolute host `folder` at `letter` (A-Z, any case, never C).
// ERROR_INVALID_PARAMETER for another letter or a relative folder,
// ERROR_PATH_NOT_FOUND when the folder is not there, ERROR_ALREADY_EXISTS
// when the letter is in use.
DWORD MountDrive(char16_t letter, const std::filesystem::path& folder);

// Unmounts the drive; the folder stays as it is. ERROR_FILE_NOT_FOUND when
// nothing is mounted there, ERROR_ACCESS_DENIED for a drive that is a
// folder of the machine itself (C:).
DWORD UnmountDrive(char16_t letter);

// The folder mounted at `letter`, or nullopt.
std::optional<std::filesystem::path> MountedFolder(char16_t letter);
