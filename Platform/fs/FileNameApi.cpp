// The calls on files and folders by name.
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/HostPath.h"
#include "Platform/fs/MachineFileModes.h"
#include "Platform/fs/WinPath.h"

namespace {

// Sets the last error to ERROR_SUCCESS before returning TRUE, so a caller that reads GetLastError
// after a success sees zero and not a code left by an earlier call.
BOOL Succeed() {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Uses lstat, so a symbolic link is examined itself and not what it points at; on failure errno is
// left for the caller's FailFromErrno.
bool Exists(const std::filesystem::path& host, struct stat& st) { return ::lstat(host.c_str(), &st) == 0; }

// Copies the bytes, permissions and modification time of `from` into a new
// `to`. On any failure `to` is removed, so no half copy stays behind. Only a
// regular file is copied, and opening anything else does not wait (a FIFO's
// open waits for a writer).
BOOL CopyContents(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return FailFromErrno(errno, from);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    // Without `replace`, O_EXCL makes an existing `to` fail with EEXIST instead of being
    // overwritten; the 0666 is narrowed by the umask and later replaced by fchmod.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), 0666);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return FailFromErrno(e, to);
    }
    int error = 0;
    // The kernel copies between the files itself where it can; the loop
    // below takes what it cannot (another file system, an old kernel).
    off_t copied = 0;
    for (;;) {
        // Null offsets make the kernel advance both file positions; each call asks for up to 1 GiB
        // (1 << 30), and the loop repeats until it returns 0 at the end.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Falling back is possible only while nothing has been copied; after a partial copy,
            // any error is kept and the copy fails.
            if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
            error = errno;
            break;
        }
        if (n == 0) break;
        copied += n;
    }
    // The 64 KiB buffer exists only when the kernel copied nothing and nothing failed; otherwise
    // the vector is empty and the read loop is skipped. An empty source reads 0 at once and leaves
    // `to` empty.
    std::vector<char> buffer(copied == 0 && !error ? (1 << 16) : 0);
    for (; !error && !buffer.empty();) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { error = errno; break; }
        if (n == 0) break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write that returns 0 is counted as a full disk (ENOSPC) so the loop cannot spin
            // forever.
            if (w <= 0) { error = w == 0 ? ENOSPC : errno; break; }
            done += w;
        }
        if (error) break;
    }
    if (!error) {
        // Windows copies the attributes (read-only among them) and the write
        // time; a file copied in from outside the machine stays the machine's own.
        ::fchmod(out, st.st_mode & 07777 & ~kMachineFileModeMask);
        // The first entry is the access time and the second the modification time, both taken from
        // the source.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    // Write errors can first show at close, so they count too; an earlier error is kept as the one
    // reported.
    if (::close(out) != 0 && !error) error = errno;
    if (error) {
        ::unlink(to.c_str());
        return FailFromErrno(error, to);
    }
    return Succeed();
}

}  // namespace

BOOL WINAPI DeleteFileW(LPCWSTR fileName) {
    auto path = ResolveHostPath(fileName);
    if (!path) return FALSE;
    struct stat st {};
    if (!Exists(path->host, st)) return FailFromErrno(errno, path->host);
    // A folder is never deleted here; it is refused as access denied.
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // A missing owner write bit is the host form of read-only, so such a file is refused. A link's
    // own mode is not checked.
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(path->host.c_str()) != 0) return FailFromErrno(errno, path->host);
    return Succeed();
}

BOOL WINAPI CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
    auto from = ResolveHostPath(existingFileName);
    if (!from) return FALSE;
    auto to = ResolveHostPath(newFileName);
    if (!to) return FALSE;
    struct stat st {};
    // On failure errno still holds the cause, which FailFromErrno turns into a Windows code.
    if (!HostStatus(*from, st)) return FailFromErrno(errno, from->host);
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    struct stat target {};
    const bool targetExists = HostStatus(*to, target);
    if (targetExists) {
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        if (S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
        // Same device and inode means both names are one file, and the O_TRUNC open in
        // CopyContents would empty the source before it is read.
        if (target.st_dev == st.st_dev && target.st_ino == st.st_ino) return Fail(ERROR_SHARING_VIOLATION);
    }
    // When TakeWriteFault yields a code, the copy fails with that code before anything is written.
    if (auto fault = TakeWriteFault()) return Fail(*fault);
    // A copy that does not fit on a full volume fails whole.
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // With no value from DiskSpaceLeft there is no limit; otherwise, for example, 100 bytes left
    // and a 4096-byte source fail here with nothing created.
    if (auto left = DiskSpaceLeft(to->host); left && *left < size) return Fail(ERROR_DISK_FULL);
    // CopyContents has already set the last error either way.
    if (!CopyContents(from->host, to->host, targetExists)) return FALSE;
    // The copied size is charged against the space that DiskSpaceLeft reports.
    TakeDiskSpace(to->host, size);
    return TRUE;
}

BOOL WINAPI MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    auto from = ResolveHostPath(existingFileName);
    if (!from) return FALSE;
    auto to = ResolveHostPath(newFileName);
    if (!to) return FALSE;
    struct stat st {};
    // lstat, so a link is moved as a link.
    if (!Exists(from->host, st)) return FailFromErrno(errno, from->host);
    std::filesystem::path target = to->host;
    struct stat existing {};
    if (Exists(target, existing)) {
        // For example, renaming "a.txt" to "A.TXT" can resolve to the same host entry; the host
        // name is then rebuilt from the last Windows component so the new spelling is used.
        if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
            // A new spelling of the same name: rename to exactly what was asked.
            const auto parts = ParseWindowsPath(to->windows);
            if (!parts || parts->components.empty()) return Fail(ERROR_ACCESS_DENIED);
            target = target.parent_path() / Utf16ToUtf8(parts->components.back());
        } else if (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(existing.st_mode) || S_ISDIR(st.st_mode)) {
            return Fail(ERROR_ALREADY_EXISTS);
        } else if (!(existing.st_mode & S_IWUSR)) {
            return Fail(ERROR_ACCESS_DENIED);
        }
    }
    // rename replaces an existing target in one step.
    if (::rename(from->host.c_str(), target.c_str()) == 0) return Succeed();
    // Only EXDEV on a non-folder moves on to copying; a folder on another volume fails with the
    // rename's error.
    if (errno != EXDEV || S_ISDIR(st.st_mode)) return FailFromErrno(errno, target);
    // Another volume: a file moves by copy and delete.
    if (!CopyContents(from->host, target, true)) return FALSE;
    ::unlink(from->host.c_str());
    return Succeed();
}

BOOL WINAPI MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
    // No MOVEFILE_REPLACE_EXISTING, so a different existing target fails with
    // ERROR_ALREADY_EXISTS.
    return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES /*securityAttributes*/) {
    auto path = ResolveHostPath(pathName);
    if (!path) return FALSE;
    // The security attributes are ignored and 0777 is narrowed by the umask; a missing parent
    // (ENOENT) is reported as ERROR_PATH_NOT_FOUND.
    if (::mkdir(path->host.c_str(), 0777) != 0)
        return errno == EEXIST ? Fail(ERROR_ALREADY_EXISTS)
                               : Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32FromErrno(errno, path->host));
    return Succeed();
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR pathName) {
    auto path = ResolveHostPath(pathName);
    if (!path) return FALSE;
    struct stat st {};
    if (!Exists(path->host, st)) return FailFromErrno(errno, path->host);
    // A name that is not a folder gives ERROR_DIRECTORY, as Windows does.
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    // A folder that is not empty can report EEXIST, which maps to ERROR_DIR_NOT_EMPTY; any other
    // errno goes through Win32FromErrno.
    if (::rmdir(path->host.c_str()) != 0)
        return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : Win32FromErrno(errno, path->host));
    return Succeed();
}

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) {
    // Attributes come from the folder's listing, so a refused entry still answers.
    auto path = ResolveHostPath(fileName, AccessCheck::eIgnoreDenied);
    if (!path) return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    if (!HostStatus(*path, st)) {
        // Only the last error is wanted here; the return value is INVALID_FILE_ATTRIBUTES.
        FailFromErrno(errno, path->host);
        return INVALID_FILE_ATTRIBUTES;
    }
    const DWORD attributes = HostAttributes(st);
    // The result is a DWORD rather than a BOOL, so Succeed cannot be used and success is set here.
    SetLastError(ERROR_SUCCESS);
    return attributes;
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation) {
    // Only GetFileExInfoStandard is filled; any other level or a null buffer is refused.
    if (infoLevel != GetFileExInfoStandard || !fileInformation) return Fail(ERROR_INVALID_PARAMETER);
    auto path = ResolveHostPath(fileName, AccessCheck::eIgnoreDenied);
    if (!path) return FALSE;
    struct stat st {};
    if (!HostStatus(*path, st)) return FailFromErrno(errno, path->host);
    const HostFileInfo info = HostFileInfoOf(st);
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation);
    data->dwFileAttributes = info.attributes;
    data->ftCreationTime = info.creation;
    data->ftLastAccessTime = info.lastAccess;
    data->ftLastWriteTime = info.lastWrite;
    // The 64-bit size is split into two halves; for example 0x100000005 gives High 1 and Low 5.
    data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(info.size);
    return Succeed();
}

BOOL WINAPI SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
    auto path = ResolveHostPath(fileName);
    if (!path) return FALSE;
    struct stat st {};
    if (!HostStatus(*path, st)) return FailFromErrno(errno, path->host);
    // Only read-only has a host form; the other attributes are accepted and kept nowhere.
    mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits; clearing it sets only the owner's. For example, 0664
    // with READONLY becomes 0444, and 0444 without it becomes 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (::chmod(path->host.c_str(), mode) != 0) return FailFromErrno(errno, path->host);
    return Succeed();
}

BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                                PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
    // A null name means the current Windows folder; it is held in a local so that c_str stays
    // valid until resolving is done.
    const std::u16string current = CurrentWindowsDirectory();
    auto path = ResolveHostPath(directoryName ? directoryName : current.c_str());
    if (!path) return FALSE;
    struct stat st {};
    if (::stat(path->host.c_str(), &st) != 0)
        return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : FailFromErrno(errno, path->host);
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    struct statvfs vfs {};
    if (::statvfs(path->host.c_str(), &vfs) != 0) return FailFromErrno(errno, path->host);
    // statvfs counts blocks in f_frsize units, so each count is multiplied by that size in 64
    // bits.
    uint64_t available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    uint64_t free = static_cast<uint64_t>(vfs.f_bfree) * vfs.f_frsize;
    uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    // With an override of 5 GB on a 2 GB volume, available and free become 5 GB and total is
    // raised to 5 GB so free never exceeds it.
    if (auto forced = FreeSpaceOverride()) {
        available = free = *forced;
        if (total < *forced) total = *forced;
    }
    // DiskSpaceLeft can only lower the figures; for example, 8 GB free with 1 GB left reports 1
    // GB.
    if (auto left = DiskSpaceLeft(path->host)) available = free = std::min(free, *left);
    // Any out pointer may be null and is then skipped.
    if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = available;
    if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = total;
    if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = free;
    return Succeed();
}
