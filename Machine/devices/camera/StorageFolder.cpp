// A storage's folder walked one name at a time, no link followed.
#include "Machine/devices/camera/StorageFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "Platform/base/UniqueHandle.h"

namespace Camera {

namespace {

namespace fs = std::filesystem;

// Flags for every folder below the root: O_DIRECTORY fails on anything but a folder and O_NOFOLLOW
// fails when the name is a link, so a walk never leaves the tree through a link.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Refusing "." and ".." keeps a walk from climbing above the root. An empty name comes from a
// trailing separator, since std::filesystem iterates "A/" as "A" and then "".
bool IsPlainName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// The folder that holds the last name of `relative`, reached from `root`
// without following a link; that name goes to `name`.
UniqueFd OpenHolder(const fs::path& root, const fs::path& relative, std::string& name) {
    // The root is the folder the camera was given, link or not.
    UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    // Splits `relative` into its components: "DCIM/100/A.JPG" gives DCIM, 100 and A.JPG.
    for (const auto& part : relative) names.push_back(part.string());
    if (names.empty() || relative.is_absolute()) {
        errno = EINVAL;
        return UniqueFd();
    }
    // Each name, the last one included, is checked before the walk goes on, and each folder is
    // opened from the one before it. If a step fails to open, dir becomes empty, the loop stops
    // and errno keeps the value from that open.
    for (size_t i = 0; dir && i < names.size(); ++i) {
        if (!IsPlainName(names[i])) {
            errno = EINVAL;
            return UniqueFd();
        }
        // The last name is left unopened, so the caller can open it as a folder or a file, or
        // unlink it.
        if (i + 1 == names.size()) break;
        dir = UniqueFd(::openat(dir.get(), names[i].c_str(), kFolderFlags));
    }
    // Set even when the walk failed; callers test the returned handle first.
    name = names.back();
    return dir;
}

UniqueFd OpenFolder(const fs::path& root, const fs::path& relative) {
    // An empty path means the root itself, opened the same way as in OpenHolder.
    if (relative.empty()) return UniqueFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string name;
    UniqueFd holder = OpenHolder(root, relative, name);
    return holder ? UniqueFd(::openat(holder.get(), name.c_str(), kFolderFlags)) : UniqueFd();
}

// The file itself, open for reading; never a link's target.
UniqueFd OpenFile(const fs::path& root, const fs::path& relative, struct stat& status) {
    std::string name;
    UniqueFd holder = OpenHolder(root, relative, name);
    if (!holder) return UniqueFd();
    // O_NONBLOCK keeps the open from waiting when the name is a FIFO; O_NOFOLLOW refuses a link as
    // the last name.
    UniqueFd file(::openat(holder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // The type comes from the opened descriptor, so it describes the very file that will be read,
    // not a second lookup of the name.
    if (!file || ::fstat(file.get(), &status) != 0) return UniqueFd();
    // Anything but a regular file, including a FIFO or a device, is refused with EISDIR.
    if (!S_ISREG(status.st_mode)) {
        errno = EISDIR;
        return UniqueFd();
    }
    return file;
}

}  // namespace

std::vector<FolderEntry> StorageFolder::List(const fs::path& relative) const {
    std::vector<FolderEntry> entries;
    UniqueFd folder = OpenFolder(m_root, relative);
    if (!folder) return entries;
    // fdopendir takes over the descriptor only when it succeeds; until then, folder still owns it
    // and closes it on return.
    DIR* dir = ::fdopendir(folder.get());
    if (!dir) return entries;
    folder.release();
    while (const dirent* e = ::readdir(dir)) {
        FolderEntry entry;
        entry.name = e->d_name;
        if (!IsPlainName(entry.name)) continue;
        // AT_SYMLINK_NOFOLLOW gives a link's own status, so links fail the type test below and are
        // left out, as are sockets, devices and FIFOs. An entry removed after readdir listed it
        // fails the stat and is skipped.
        if (::fstatat(::dirfd(dir), e->d_name, &entry.status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(entry.status.st_mode) || S_ISDIR(entry.status.st_mode)) entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    // readdir returns entries in no set order; sorting by the bytes of the name makes listings
    // repeatable.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

std::optional<struct stat> StorageFolder::FileStatus(const fs::path& relative) const {
    struct stat status {};
    // The file is opened only for its fstat and is closed again at once.
    if (!OpenFile(m_root, relative, status)) return std::nullopt;
    return status;
}

std::optional<std::vector<uint8_t>> StorageFolder::Read(const fs::path& relative) const {
    struct stat status {};
    UniqueFd file = OpenFile(m_root, relative, status);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes;
    // st_size is only a hint: the loop reads until end of file, so a file that grew or shrank
    // since the stat is still read whole.
    bytes.reserve(static_cast<size_t>(status.st_size));
    uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than treated as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

bool StorageFolder::Remove(const fs::path& relative, bool folder) const {
    std::string name;
    // Only the folders above the last name are opened; the last name is unlinked from the folder
    // that holds it.
    UniqueFd holder = OpenHolder(m_root, relative, name);
    if (!holder) return false;
    // unlinkat takes a link away itself, never what it points at.
    return ::unlinkat(holder.get(), name.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
}

}  // namespace Camera
