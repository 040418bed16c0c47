// Internal to the file calls: from a caller's Windows path to the host path,
// and from a host errno to the Win32 code Windows gives for the same failure.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"
#include "Platform/fs/FileApi.h"

struct HostPath {
    std::u16string windows;        // full Windows path
    std::filesystem::path host;    // where it lies on the host
    std::optional<struct stat> status;  // the entry, links followed, when resolving saw it
    bool missing = false;               // resolving saw no such entry
};

enum class AccessCheck { eCheck, eIgnoreDenied };

// Resolves a caller's path (relative ones against the current directory).
// On failure sets the last error (ERROR_INVALID_NAME for a forbidden
// character, ERROR_PATH_NOT_FOUND for a path that maps nowhere,
// ERROR_ACCESS_DENIED for a refused path) and returns nullopt.
std::optional<HostPath> ResolveHostPath(LPCWSTR path, AccessCheck check = AccessCheck::eCheck);

// The Win32 code for an errno of a call on `host`: a missing entry is
// ERROR_FILE_NOT_FOUND when its folder exists, else ERROR_PATH_NOT_FOUND.
DWORD Win32FromErrno(int error, const std::filesystem::path& host);

// Sets the last error from errno as above and returns FALSE.
BOOL FailFromErrno(int error, const std::filesystem::path& host);
BOOL Fail(DWORD error);

// The entry's status, links followed: as resolving saw it, else looked up
// now. False with errno set when there is none.
bool HostStatus(const HostPath& path, struct stat& status);

// Host file attributes in Windows form.
DWORD HostAttributes(const struct stat& status);

// The Windows form of a host file's times, sizes and attributes.
struct HostFileInfo {
    DWORD attributes = 0;
    FILETIME creation{};
    FILETIME lastAccess{};
    FILETIME lastWrite{};
    uint64_t size = 0;
};
HostFileInfo HostFileInfoOf(const struct stat& status);
// False with errno set when the entry cannot be read.
bool ReadHostFileInfo(const std::filesystem::path& host, HostFileInfo& info);

// Copies `text` and its terminator when it fits in `size` characters and
// returns its length; otherwise returns the size needed with the terminator.
DWORD CopyOutText(std::u16string_view text, LPWSTR buffer, DWORD size);
