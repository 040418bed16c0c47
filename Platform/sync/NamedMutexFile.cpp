// Lock files behind named mutexes.
#include "Platform/sync/NamedMutexFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "Platform/base/UniqueHandle.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"

namespace {

// A stem this long, plus its suffix, stays within any host's limit on a file name.
constexpr size_t kMaxStem = 200;

DWORD ErrorFromErrno(int e) {
    switch (e) {
    case EWOULDBLOCK: return ERROR_TIMEOUT;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ERROR_GEN_FAILURE;
    }
}

// Close-on-exec: a program started from this one must not inherit the name.
int OpenLockFile(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

int Flock(int fd, int operation) {
    int rc;
    do rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// Takes a lock that others hold only for a moment, trying again with short
// pauses until `deadline`: a blocking flock could not be given a time-out.
// 0, or -1 with errno set (EWOULDBLOCK when the deadline passed).
int FlockBefore(int fd, int operation, std::chrono::steady_clock::time_point deadline) {
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        if (Flock(fd, operation | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK) return -1;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return -1;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(20'000));
    }
}

}  // namespace

std::string NamedMutexFile::FileStem(std::u16string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string stem;
    for (unsigned char c : Utf16ToUtf8(name)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        if (plain) {
            stem += static_cast<char>(c);
        } else {
            stem += '%';
            stem += kHex[c >> 4];
            stem += kHex[c & 0xF];
        }
        if (stem.size() > kMaxStem) return {};
    }
    return stem;
}

std::unique_ptr<NamedMutexFile> NamedMutexFile::Open(const std::filesystem::path& folder, std::u16string_view name,
                                                     Opened& opened, DWORD& error,
                                                     std::chrono::milliseconds waitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + waitLimit;
    const std::string stem = FileStem(name);
    if (stem.empty()) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return nullptr;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = ErrorFromErrno(ec.value());
        return nullptr;
    }
    // One process at a time decides whether it creates the name or joins it:
    // flock cannot turn an exclusive lock into a shared one atomically.
    UniqueFd guard(OpenLockFile(folder / ".guard"));
    if (guard.get() < 0 || FlockBefore(guard.get(), LOCK_EX, deadline) != 0) {
        error = ErrorFromErrno(errno);
        return nullptr;
    }
    UniqueFd object(OpenLockFile(folder / (stem + ".mutex")));
    UniqueFd owner(OpenLockFile(folder / (stem + ".owner")));
    if (object.get() < 0 || owner.get() < 0) {
        error = ErrorFromErrno(errno);
        return nullptr;
    }
    if (Flock(object.get(), LOCK_EX | LOCK_NB) == 0) {
        opened = Opened::eCreated;
    } else if (errno == EWOULDBLOCK) {
        opened = Opened::eExisted;
    } else {
        error = ErrorFromErrno(errno);
        return nullptr;
    }
    // A creator's exclusive lock lasts only while it holds the guard, that
    // is never while we do; a lock that stays is not one of ours.
    if (FlockBefore(object.get(), LOCK_SH, deadline) != 0) {
        error = ErrorFromErrno(errno);
        return nullptr;
    }
    auto file = std::make_unique<NamedMutexFile>(Key{}, object.release(), owner.release());
    // Nobody held the name, so nobody owns it: an abandoned mark left by a
    // process that died belongs to the object that died with it.
    if (opened == Opened::eCreated) file->WriteMark('0');
    return file;
}

NamedMutexFile::~NamedMutexFile() {
    // The owner lock first: once the name is let go, another process may
    // create it afresh and must find no owner.
    ::close(m_ownerFd);
    ::close(m_objectFd);
}

bool NamedMutexFile::TryLockOwnership(bool& abandoned) {
    if (Flock(m_ownerFd, LOCK_EX | LOCK_NB) != 0) return false;
    char mark = '0';
    abandoned = ::pread(m_ownerFd, &mark, 1, 0) == 1 && mark == '1';
    m_ownerLocked = true;
    return true;
}

void NamedMutexFile::MarkOwned() { WriteMark('1'); }

void NamedMutexFile::UnlockOwnership(Unlock how) {
    if (!m_ownerLocked) return;
    if (how == Unlock::eReleased) WriteMark('0');
    Flock(m_ownerFd, LOCK_UN);
    m_ownerLocked = false;
}

void NamedMutexFile::WriteMark(char mark) {
    // A lost mark only loses the "abandoned" answer of a later wait.
    (void)::pwrite(m_ownerFd, &mark, 1, 0);
}
