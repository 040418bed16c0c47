// Windows paths on the simulated machine: each drive is a folder of the
// machine root (<root>/C, <root>/E), and names are matched without regard to
// case, as Windows matches them, so code keeps the Windows spelling.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A full Windows path taken apart: the drive letter (upper case) and the
// components below the drive's root, with "." and ".." already resolved.
struct WindowsPathParts {
    char16_t drive = u'C';
    std::vector<std::u16string> components;
};

// Parses a full path ("C:\a\b", "c:/a/b", "\\?\C:\a"). Separators may be
// backslashes or slashes, repeated separators count as one. Fails (nullopt)
// for a path without a drive, a UNC or device path, a ".." that climbs above
// the drive, and a component holding a character Windows forbids in names
// (< > : " | ? * or a control character).
std::optional<WindowsPathParts> ParseWindowsPath(std::u16string_view path);

// "C:\a\b" from parts; the drive's root is "C:\".
std::u16string JoinWindowsPath(const WindowsPathParts& parts);

// Maps a full Windows path onto the host: <root>/<drive>/<components>, each
// component replaced by an existing entry of the same name in another case
// when there is one. Components that don't exist yet keep the given spelling.
std::optional<std::filesystem::path> MapWindowsPath(std::u16string_view path);

// The same, with what the mapping saw of the entry itself, so that its
// caller need not look again: its status (links followed), or that no entry
// of that name in any case is in its folder.
struct MappedPath {
    std::filesystem::path host;
    std::optional<struct stat> status;
    bool missing = false;
};
std::optional<MappedPath> MapWindowsPathSeen(std::u16string_view path);

// The reverse: a host path under the machine root as "C:\...". Empty when the
// path is not inside a drive folder of the root.
std::u16string ToWindowsPath(const std::filesystem::path& hostPath);

// The full, normalised form of a path that may be relative to the process's
// current directory ("a.txt", "..\b", "\x", "C:y"), as GetFullPathNameW
// resolves it. Nullopt for a path that cannot be mapped.
std::optional<std::u16string> FullWindowsPath(std::u16string_view path);

// Device namespace paths ("\\.\..." and "\\?\..." other than "\\?\C:\...")
// name devices, not files.
bool IsDevicePath(std::u16string_view path);

// The process's current directory as a full Windows path ("C:\" by default).
// It is kept by the platform layer, not by the host process, so that changing
// it never moves the machine root.
std::u16string CurrentWindowsDirectory();
void SetCurrentWindowsDirectory(std::u16string path);
