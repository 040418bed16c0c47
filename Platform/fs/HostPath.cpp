// Path resolution and error mapping shared by the file calls.
#include "Platform/fs/HostPath.h"

#include <sys/stat.h>

#include <cerrno>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/WinPath.h"

namespace {

// A character no Windows name may hold, outside the drive's colon and the
// "\\?\" prefix.
bool HasForbiddenCharacter(std::u16string_view path) {
    // A text that starts with two separators and a '?' skips its first four characters. This keeps
    // the prefix's '?' from counting as a wildcard, and it places the drive colon at start+1.
    size_t start = 0;
    if (path.size() >= 4 && (path[0] == u'\\' || path[0] == u'/') && (path[1] == u'\\' || path[1] == u'/') &&
        path[2] == u'?')
        start = 4;
    for (size_t i = start; i < path.size(); ++i) {
        const char16_t c = path[i];
        // Control characters below 0x20, and the redirection and wildcard characters, make the
        // whole path invalid.
        if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*') return true;
        // A colon is allowed only as the second character after the start. In "C:\a:b" the colon
        // at index 4 is refused.
        if (c == u':' && i != start + 1) return true;
    }
    return false;
}

}  // namespace

// The checks run in a fixed order: null, empty, a forbidden character, a path that maps nowhere,
// then access. A path that maps nowhere is reported as not found before any access check runs.
std::optional<HostPath> ResolveHostPath(LPCWSTR path, AccessCheck check) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    const std::u16string_view text = WideView(path);
    if (text.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    if (HasForbiddenCharacter(text)) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    auto full = FullWindowsPath(text);
    std::optional<MappedPath> host;
    // Mapping runs only when the full path could be formed. A failure at either step gives
    // ERROR_PATH_NOT_FOUND.
    if (full) host = MapWindowsPathSeen(*full);
    if (!host) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    // Access is judged on the full Windows path, not the host one. eIgnoreDenied skips the check.
    if (check == AccessCheck::eCheck && IsAccessDenied(*full)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    // The status and the missing flag are kept from mapping, so HostStatus can answer later
    // without another stat.
    return HostPath{std::move(*full), std::move(host->host), host->status, host->missing};
}

DWORD Win32FromErrno(int error, const std::filesystem::path& host) {
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: {
        // A drive that is not there is a missing path, not a missing file.
        if (host.parent_path() == MachineRoot()) return ERROR_PATH_NOT_FOUND;
        // For root/C/data/x.txt where C/data is a folder, the result is ERROR_FILE_NOT_FOUND. If
        // C/data is missing or is a file, is_directory is false and the result is
        // ERROR_PATH_NOT_FOUND.
        std::error_code ec;
        return std::filesystem::is_directory(host.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // Opening a folder as a file (EISDIR) is reported as access denied, like a permission failure.
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENXIO:
    case ENODEV: return ERROR_NOT_READY;
    // Any errno not listed here becomes ERROR_GEN_FAILURE.
    default: return ERROR_GEN_FAILURE;
    }
}

BOOL FailFromErrno(int error, const std::filesystem::path& host) { return Fail(Win32FromErrno(error, host)); }

// Lets a BOOL call report a failure with a single return Fail(code).
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// A status kept from resolving is used first. A missing flag then gives ENOENT without touching
// the disk. Only otherwise is stat called, following links.
bool HostStatus(const HostPath& path, struct stat& status) {
    if (path.status) {
        status = *path.status;
        return true;
    }
    if (path.missing) {
        errno = ENOENT;
        return false;
    }
    return ::stat(path.host.c_str(), &status) == 0;
}

DWORD HostAttributes(const struct stat& st) {
    DWORD attributes = 0;
    // A folder with mode 0755 gets DIRECTORY only. A file with mode 0444 gets READONLY. A file
    // with mode 0644 gets no bits, so it gets FILE_ATTRIBUTE_NORMAL.
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only is the host's missing owner write permission.
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

namespace {

// 100-ns intervals since 1601-01-01, as FILETIME counts them.
FILETIME ToFileTime(const struct timespec& t) {
    constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ull;
    // The Unix epoch, with tv_sec 0 and tv_nsec 0, gives 11644473600 × 10^7 ticks. Nanoseconds
    // below 100 are dropped. The 64-bit count is then split into low and high DWORDs.
    const uint64_t ticks = (static_cast<uint64_t>(t.tv_sec) + kSecondsFrom1601To1970) * 10000000ull +
                           static_cast<uint64_t>(t.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

HostFileInfo HostFileInfoOf(const struct stat& st) {
    HostFileInfo info;
    info.attributes = HostAttributes(st);
    // The creation time is the host's status-change time.
    info.creation = ToFileTime(st.st_ctim);
    info.lastAccess = ToFileTime(st.st_atim);
    info.lastWrite = ToFileTime(st.st_mtim);
    // Folders report size 0 whatever their host size is.
    info.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    return info;
}

bool ReadHostFileInfo(const std::filesystem::path& host, HostFileInfo& info) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return false;
    info = HostFileInfoOf(st);
    return true;
}

DWORD CopyOutText(std::u16string_view text, LPWSTR buffer, DWORD size) {
    // The size must leave room for the terminator. For "abc", a size of 3 returns 4 and writes
    // nothing, while a size of 4 copies the text and returns 3. A null buffer just returns the
    // size needed.
    if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    CopyWide(buffer, size, text);
    return static_cast<DWORD>(text.size());
}
