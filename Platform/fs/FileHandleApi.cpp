// CreateFileW and the calls on an open file or device handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/DeviceFile.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/FileObject.h"
#include "Platform/fs/HostPath.h"
#include "Platform/fs/WinPath.h"

namespace {

// Any one of these bits counts as asking to read; GENERIC_ALL counts for both reading and writing.
// An access of 0 asks for neither.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

HANDLE FailHandle(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The device opener reports its failure through `error`. On success the last error is cleared
// before the handle is registered.
HANDLE OpenDevice(std::u16string_view path, DWORD access) {
    DWORD error = ERROR_SUCCESS;
    auto device = OpenDeviceFile(path, access, error);
    if (!device) return FailHandle(error);
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(std::move(device));
}

std::shared_ptr<FileObject> LookupFile(HANDLE h) { return LookupHandleAs<FileObject>(h); }

// A card's FAT volume holds regular files and folders alone; what else its
// host folder holds (a FIFO, a device node) opens as nothing, and without
// waiting: such an open could wait for a writer that never comes.
bool IsOnCard(const HostPath& path) { return !path.windows.empty() && path.windows[0] != u'C'; }

// Joins the two halves into one 64-bit offset: OffsetHigh 1 with Offset 16 gives 4294967312.
off_t OverlappedOffset(const OVERLAPPED& o) {
    return static_cast<off_t>((static_cast<uint64_t>(o.OffsetHigh) << 32) | o.Offset);
}

}  // namespace

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                          LPSECURITY_ATTRIBUTES /*securityAttributes*/, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
    // Device paths are handled before the disposition check, so no disposition or folder rule
    // below applies to them.
    if (fileName && IsDevicePath(WideView(fileName))) return OpenDevice(WideView(fileName), desiredAccess);
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
        return FailHandle(ERROR_INVALID_PARAMETER);
    auto path = ResolveHostPath(fileName);
    // The last error is left as path resolution set it; the tests see ERROR_PATH_NOT_FOUND and
    // ERROR_INVALID_NAME arriving this way.
    if (!path) return INVALID_HANDLE_VALUE;

    const bool wantsRead = desiredAccess & kReadRights;
    const bool wantsWrite = desiredAccess & kWriteRights;
    // TRUNCATE_EXISTING is refused up front when the caller asks for no write right.
    if (creationDisposition == TRUNCATE_EXISTING && !wantsWrite) return FailHandle(ERROR_INVALID_PARAMETER);

    struct stat st {};
    const bool exists = HostStatus(*path, st);
    if (exists && S_ISDIR(st.st_mode)) {
        // A folder opens only for its metadata, and only when asked that way.
        if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || wantsWrite ||
            creationDisposition == CREATE_NEW || creationDisposition == CREATE_ALWAYS)
            return FailHandle(ERROR_ACCESS_DENIED);
        // The folder handle is registered with no access rights, so reads, writes and SetEndOfFile
        // on it fail the handle's access checks.
        const int fd = ::open(path->host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return FailHandle(Win32FromErrno(errno, path->host));
        SetLastError(ERROR_SUCCESS);
        return RegisterHandle(std::make_shared<FileObject>(fd, 0, path->host, FileObject::OnClose::eKeep));
    }
    // Gives ERROR_FILE_EXISTS before any host call is made; O_EXCL below also refuses an existing
    // file at the host.
    if (exists && creationDisposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
    // A read-only file refuses writers even to a host superuser, as on Windows.
    const bool readOnly = exists && !(st.st_mode & S_IWUSR);
    if (readOnly && (wantsWrite || creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING))
        return FailHandle(ERROR_ACCESS_DENIED);

    int flags = O_CLOEXEC;
    // An access of 0, or read alone, opens O_RDONLY.
    flags |= wantsRead && wantsWrite ? O_RDWR : (wantsWrite ? O_WRONLY : O_RDONLY);
    switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: break;
    }
    // Truncating needs a writable descriptor even when the caller only reads.
    if ((flags & O_TRUNC) && !(flags & (O_WRONLY | O_RDWR))) flags = (flags & ~O_RDONLY) | O_RDWR;
    const bool onCard = IsOnCard(*path);
    // On a card, O_NONBLOCK keeps an open of a FIFO from waiting. New files get mode 0666 less the
    // host umask.
    const int fd = ::open(path->host.c_str(), flags | (onCard ? O_NONBLOCK : 0), 0666);
    if (fd < 0) return FailHandle(Win32FromErrno(errno, path->host));
    // Anything but a regular file on a card is closed and refused. Blocking mode is then restored,
    // so reads and writes on the handle behave normally.
    if (onCard) {
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return FailHandle(ERROR_ACCESS_DENIED);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // A file created with FILE_ATTRIBUTE_READONLY is made 0444 after opening. This handle can
    // still write to it, but later opens for writing are refused.
    if (!exists && (flagsAndAttributes & FILE_ATTRIBUTE_READONLY)) ::fchmod(fd, 0444);
    const auto onClose =
        flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE ? FileObject::OnClose::eDelete : FileObject::OnClose::eKeep;
    HANDLE h = RegisterHandle(std::make_shared<FileObject>(fd, desiredAccess, path->host, onClose));
    // Opening what was already there is success with a note, as on Windows.
    const bool noted = exists && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(noted ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    // Zeroed first, so every early failure reports no bytes read.
    if (read) *read = 0;
    // A device handle goes to the device, which sets the result and the last error itself.
    if (auto device = LookupHandleAs<DeviceFile>(file)) {
        DWORD got = 0;
        const BOOL ok = device->Read(buffer, toRead, &got);
        if (read) *read = got;
        return ok;
    }
    auto f = LookupFile(file);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!f->CanRead()) return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && toRead) return Fail(ERROR_INVALID_PARAMETER);
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    // Loops until the request is met or the host reports end of file, retrying on EINTR. With an
    // OVERLAPPED each pass uses pread at offset + done, so the file pointer does not move.
    while (done < toRead) {
        const ssize_t n = overlapped
                              ? ::pread(f->fd(), p + done, toRead - done, OverlappedOffset(*overlapped) + off_t(done))
                              : ::read(f->fd(), p + done, toRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A failing read still reports the bytes read before the error.
            if (read) *read = static_cast<DWORD>(done);
            return FailFromErrno(errno == EISDIR ? EINVAL : errno, f->host());
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (read) *read = static_cast<DWORD>(done);
    // InternalHigh carries the count transferred, the same value written to *read.
    if (overlapped) overlapped->InternalHigh = done;
    // A read at a given offset past the end reports the end; a plain read
    // at the end succeeds with nothing.
    if (overlapped && done == 0 && toRead > 0) return Fail(ERROR_HANDLE_EOF);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
    if (written) *written = 0;
    if (auto device = LookupHandleAs<DeviceFile>(file)) {
        DWORD put = 0;
        const BOOL ok = device->Write(buffer, toWrite, &put);
        if (written) *written = put;
        return ok;
    }
    auto f = LookupFile(file);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!f->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && toWrite) return Fail(ERROR_INVALID_PARAMETER);
    // The fault is taken before any disk space, so a faulted write spends no budget and writes
    // nothing.
    if (auto fault = TakeWriteFault()) return Fail(*fault);
    const char* p = static_cast<const char*>(buffer);
    // A full volume takes what fits and refuses the rest.
    const DWORD fits = static_cast<DWORD>(TakeDiskSpace(f->host(), toWrite));
    const bool full = fits < toWrite;
    toWrite = fits;
    size_t done = 0;
    while (done < toWrite) {
        const ssize_t n = overlapped ? ::pwrite(f->fd(), p + done, toWrite - done,
                                                OverlappedOffset(*overlapped) + off_t(done))
                                     : ::write(f->fd(), p + done, toWrite - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write is treated as ENOSPC, so a host that accepts nothing more reads as a
        // full disk.
        if (n <= 0) {
            // A short write is a full disk: report what went out and fail.
            if (written) *written = static_cast<DWORD>(done);
            return FailFromErrno(n == 0 ? ENOSPC : errno, f->host());
        }
        done += static_cast<size_t>(n);
    }
    if (written) *written = static_cast<DWORD>(done);
    if (overlapped) overlapped->InternalHigh = done;
    // Fails only after the part that fit is written and counted.
    if (full) return Fail(ERROR_DISK_FULL);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                            DWORD outSize, LPDWORD returned, LPOVERLAPPED /*overlapped*/) {
    if (returned) *returned = 0;
    if (auto d = LookupHandleAs<DeviceFile>(device)) {
        DWORD got = 0;
        const BOOL ok = d->IoControl(ioControlCode, inBuffer, inSize, outBuffer, outSize, &got);
        if (returned) *returned = got;
        return ok;
    }
    // A plain file answers no control code.
    return Fail(LookupFile(device) ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE);
}

// Finds the base from the current position or, for FILE_END, the size from fstat, then seeks to
// base + distance. Example: in a 10-byte file, FILE_END with -3 lands on 7.
BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod) {
    auto f = LookupFile(file);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    off_t base = 0;
    switch (moveMethod) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = ::lseek(f->fd(), 0, SEEK_CUR); break;
    case FILE_END: {
        struct stat st {};
        if (::fstat(f->fd(), &st) != 0) return FailFromErrno(errno, f->host());
        base = st.st_size;
        break;
    }
    default: return Fail(ERROR_INVALID_PARAMETER);
    }
    // An lseek for the current position that failed returns -1 and is caught here.
    if (base < 0) return FailFromErrno(errno, f->host());
    const LONGLONG target = static_cast<LONGLONG>(base) + distance.QuadPart;
    // A negative target is refused before any seek, so the position stays where it was.
    if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
    if (::lseek(f->fd(), static_cast<off_t>(target), SEEK_SET) < 0) return FailFromErrno(errno, f->host());
    if (newPosition) newPosition->QuadPart = target;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    LARGE_INTEGER move{};
    // Without a high part the distance is a signed 32-bit value.
    move.QuadPart = distanceHigh ? static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                         static_cast<uint32_t>(distance))
                                 : static_cast<LONGLONG>(distance);
    LARGE_INTEGER position{};
    // SetFilePointerEx has already set the last error when this fails.
    if (!SetFilePointerEx(file, move, &position, moveMethod)) return INVALID_SET_FILE_POINTER;
    // With a high part the caller gets the full 64-bit position, split over the return value and
    // *distanceHigh.
    if (distanceHigh) {
        *distanceHigh = position.u.HighPart;
    } else if (position.QuadPart > 0xFFFFFFFELL) {
        // A position beyond 4 GiB cannot be answered in 32 bits.
        SetLastError(ERROR_INVALID_PARAMETER);
        // The pointer has already moved when this fails. 0xFFFFFFFF itself is also refused,
        // because it cannot be told apart from INVALID_SET_FILE_POINTER.
        return INVALID_SET_FILE_POINTER;
    }
    SetLastError(ERROR_SUCCESS);
    return position.u.LowPart;
}

BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    auto f = LookupFile(file);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    struct stat st {};
    if (::fstat(f->fd(), &st) != 0) return FailFromErrno(errno, f->host());
    size->QuadPart = st.st_size;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    LARGE_INTEGER size{};
    // GetFileSizeEx sets the error on failure. On success the last error is cleared, so a caller
    // can tell a real low part of 0xFFFFFFFF from a failure.
    if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.u.HighPart);
    SetLastError(ERROR_SUCCESS);
    return size.u.LowPart;
}

// Moves the end of file to the current position with ftruncate, so the file shrinks when the
// position is inside it and grows when it lies past the end. Example: position 5 in a 10-byte file
// leaves 5 bytes.
BOOL WINAPI SetEndOfFile(HANDLE file) {
    auto f = LookupFile(file);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!f->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
    const off_t at = ::lseek(f->fd(), 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(f->fd(), at) != 0) return FailFromErrno(errno, f->host());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
    auto f = LookupFile(file);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!f->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
    // fsync flushes the host file's data to its device; a handle without write rights is refused
    // first.
    if (::fsync(f->fd()) != 0) return FailFromErrno(errno, f->host());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
