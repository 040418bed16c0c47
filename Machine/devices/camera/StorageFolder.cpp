// A storage's folder walked one name at a time, no link followed.
#include "Machine/devices/camera/StorageFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace Camera {

namespace {

namespace fs = std::filesystem;

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsPlainName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// The folder that holds the last name of `relative`, reached from `root`
// without following a link; that name goes to `name`.
Fd OpenHolder(const fs::path& root, const fs::path& relative, std::string& name) {
    // The root is the folder the camera was given, link or not.
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    for (const auto& part : relative) names.push_back(part.string());
    if (names.empty() || relative.is_absolute()) {
        errno = EINVAL;
        return Fd();
    }
    for (size_t i = 0; dir && i < names.size(); ++i) {
        if (!IsPlainName(names[i])) {
            errno = EINVAL;
            return Fd();
        }
        if (i + 1 == names.size()) break;
        dir = Fd(::openat(dir.get(), names[i].c_str(), kFolderFlags));
    }
    name = names.back();
    return dir;
}

Fd OpenFolder(const fs::path& root, const fs::path& relative) {
    if (relative.empty()) return Fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string name;
    Fd holder = OpenHolder(root, relative, name);
    return holder ? Fd(::openat(holder.get(), name.c_str(), kFolderFlags)) : Fd();
}

// The file itself, open for reading; never a link's target.
Fd OpenFile(const fs::path& root, const fs::path& relative, struct stat& status) {
    std::string name;
    Fd holder = OpenHolder(root, relative, name);
    if (!holder) return Fd();
    Fd file(::openat(holder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file || ::fstat(file.get(), &status) != 0) return Fd();
    if (!S_ISREG(status.st_mode)) {
        errno = EISDIR;
        return Fd();
    }
    return file;
}

}  // namespace

std::vector<FolderEntry> StorageFolder::List(const fs::path& relative) const {
    std::vector<FolderEntry> entries;
    Fd folder = OpenFolder(m_root, relative);
    if (!folder) return entries;
    DIR* dir = ::fdopendir(folder.get());
    if (!dir) return entries;
    folder.release();
    while (const dirent* e = ::readdir(dir)) {
        FolderEntry entry;
        entry.name = e->d_name;
        if (!IsPlainName(entry.name)) continue;
        if (::fstatat(::dirfd(dir), e->d_name, &entry.status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(entry.status.st_mode) || S_ISDIR(entry.status.st_mode)) entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

std::optional<struct stat> StorageFolder::FileStatus(const fs::path& relative) const {
    struct stat status {};
    if (!OpenFile(m_root, relative, status)) return std::nullopt;
    return status;
}

std::optional<std::vector<uint8_t>> StorageFolder::Read(const fs::path& relative) const {
    struct stat status {};
    Fd file = OpenFile(m_root, relative, status);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(status.st_size));
    uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

bool StorageFolder::Remove(const fs::path& relative, bool folder) const {
    std::string name;
    Fd holder = OpenHolder(m_root, relative, name);
    if (!holder) return false;
    // unlinkat takes a link away itself, never what it points at.
    return ::unlinkat(holder.get(), name.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
}

}  // namespace Camera
