// The folded names of watched host folders.
#include "Platform/fs/FolderIndex.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"

namespace {

constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                              IN_ONLYDIR;
// Folders kept at most (each holds one of the user's watches); past that all
// are let go and read again as needed.
constexpr size_t kMostFolders = 128;

std::u16string Folded(std::u16string text) {
    for (auto& c : text) c = FoldUpper(c);
    return text;
}

// One folder's entries: by folded name, each as the host spells it.
struct Folder {
    dev_t device = 0;
    ino_t inode = 0;
    int watch = -1;
    std::unordered_multimap<std::u16string, std::string> names;

    void Add(std::string name) {
        auto key = Folded(Utf8ToUtf16(name));
        const auto [first, last] = names.equal_range(key);
        for (auto it = first; it != last; ++it)
            if (it->second == name) return;
        names.emplace(std::move(key), std::move(name));
    }
    void Remove(const std::string& name) {
        const auto [first, last] = names.equal_range(Folded(Utf8ToUtf16(name)));
        for (auto it = first; it != last; ++it) {
            if (it->second == name) {
                names.erase(it);
                return;
            }
        }
    }
};

// Every entry's name, or false when the folder cannot be read.
template <class F>
bool ForEachEntry(const std::filesystem::path& dir, F&& take) {
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") take(std::string(name));
    }
    ::closedir(folder);
    return true;
}

// Watches hear of every change only on file systems of this machine's own
// disks and memory: on a network share or a folder shared into this machine
// from outside, changes made on the other side never come.
bool ReportsEveryChange(const std::filesystem::path& dir) {
    constexpr unsigned long kLocal[] = {
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // xfs
        0x9123683E,  // btrfs
        0x01021994,  // tmpfs
        0x794C7630,  // overlay
        0xF2F52010,  // f2fs
        0x4D44,      // FAT
        0x2011BAB0,  // exFAT
    };
    struct statfs fs {};
    if (::statfs(dir.c_str(), &fs) != 0) return false;
    return std::find(std::begin(kLocal), std::end(kLocal), static_cast<unsigned long>(fs.f_type)) != std::end(kLocal);
}

class FolderIndex {
public:
    // Never destroyed: a thread may look for a name while the program ends.
    static FolderIndex& Instance() {
        static auto* index = new FolderIndex;
        return *index;
    }

    std::vector<std::string> Find(const std::filesystem::path& dir, const std::u16string& name) {
        std::lock_guard lock(m_mutex);
        // A child made by fork shares its parent's watches' queue: it makes its own.
        if (m_process != ::getpid()) Restart();
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) return {};
        Folder* folder = m_watches < 0 ? nullptr : Watched(dir, st);
        if (!folder) return Scan(dir, name);
        std::vector<std::string> found;
        const auto [first, last] = folder->names.equal_range(Folded(name));
        for (auto it = first; it != last; ++it) found.push_back(it->second);
        return found;
    }

private:
    void Restart() {
        if (m_watches >= 0) ::close(m_watches);
        m_folders.clear();
        m_byWatch.clear();
        m_process = ::getpid();
        // Without a watch queue (the user's limit reached) every look reads the folder.
        m_watches = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }

    static std::vector<std::string> Scan(const std::filesystem::path& dir, const std::u16string& name) {
        std::vector<std::string> found;
        const std::u16string key = Folded(name);
        ForEachEntry(dir, [&](std::string entry) {
            if (Folded(Utf8ToUtf16(entry)) == key) found.push_back(std::move(entry));
        });
        return found;
    }

    // The folder's index, up to date; nullptr when it cannot be watched.
    Folder* Watched(const std::filesystem::path& dir, const struct stat& st) {
        TakeChanges();
        auto it = m_folders.find(dir.native());
        // Another folder now stands at that path.
        if (it != m_folders.end() && (it->second.device != st.st_dev || it->second.inode != st.st_ino)) {
            Forget(it);
            it = m_folders.end();
        }
        if (it != m_folders.end()) return &it->second;
        if (!ReportsEveryChange(dir)) return nullptr;
        if (m_folders.size() >= kMostFolders) ForgetAll();
        const int watch = ::inotify_add_watch(m_watches, dir.c_str(), kChanges);
        if (watch < 0) return nullptr;
        // The same folder under another path (a link): watched once, read each time here.
        if (m_byWatch.contains(watch)) return nullptr;
        Folder folder{st.st_dev, st.st_ino, watch, {}};
        // Watched before it is read: a change while reading comes as an event too.
        if (!ForEachEntry(dir, [&](std::string entry) { folder.Add(std::move(entry)); })) {
            ::inotify_rm_watch(m_watches, watch);
            return nullptr;
        }
        m_byWatch.emplace(watch, dir.native());
        return &m_folders.emplace(dir.native(), std::move(folder)).first->second;
    }

    // Applies every change reported since the last look.
    void TakeChanges() {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(m_watches, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                // Nothing more (EAGAIN), or a queue that cannot be read: trust nothing kept.
                if (got < 0 && errno != EAGAIN) ForgetAll();
                return;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                Take(*event);
            }
        }
    }

    void Take(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            ForgetAll();
            return;
        }
        const auto path = m_byWatch.find(event.wd);
        if (path == m_byWatch.end()) return;
        const auto folder = m_folders.find(path->second);
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
            Forget(folder);
            return;
        }
        if (event.len == 0) return;
        const std::string name(event.name);
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) folder->second.Add(name);
        // A name is let go only when it is no longer there: two names swapped
        // in one call report each name moved away after it came back.
        struct stat st {};
        if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) && ::lstat((path->second + '/' + name).c_str(), &st) != 0)
            folder->second.Remove(name);
    }

    void Forget(std::unordered_map<std::string, Folder>::iterator folder) {
        ::inotify_rm_watch(m_watches, folder->second.watch);
        m_byWatch.erase(folder->second.watch);
        m_folders.erase(folder);
    }

    void ForgetAll() {
        for (const auto& [path, folder] : m_folders) ::inotify_rm_watch(m_watches, folder.watch);
        m_folders.clear();
        m_byWatch.clear();
    }

    std::mutex m_mutex;
    pid_t m_process = 0;
    int m_watches = -1;
    std::unordered_map<std::string, Folder> m_folders;  // by host path
    std::unordered_map<int, std::string> m_byWatch;
};

}  // namespace

std::vector<std::string> EntriesNamedNoCase(const std::filesystem::path& dir, const std::u16string& name) {
    return FolderIndex::Instance().Find(dir, name);
}
