// Windows path parsing and mapping onto the machine root.
#include "Platform/fs/WinPath.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/FolderIndex.h"
#include "Platform/fs/MachineRoot.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

char16_t UpperDrive(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c; }

bool HasDrive(std::u16string_view p) { return p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == u':'; }

bool IsValidName(std::u16string_view name) {
    for (char16_t c : name) {
        if (c < 0x20) return false;
        switch (c) {
        case u'<': case u'>': case u':': case u'"': case u'|': case u'?': case u'*':
            return false;
        default:
            break;
        }
    }
    return true;
}

// Splits the text after the drive into components, resolving "." and "..".
// Trailing dots and blanks of a name go, as Windows drops them.
bool AppendComponents(std::u16string_view rest, std::vector<std::u16string>& out) {
    size_t i = 0;
    std::vector<std::u16string_view> pieces;
    while (i < rest.size()) {
        while (i < rest.size() && IsSeparator(rest[i])) ++i;
        size_t j = i;
        while (j < rest.size() && !IsSeparator(rest[j])) ++j;
        if (j > i) pieces.push_back(rest.substr(i, j - i));
        i = j;
    }
    for (std::u16string_view piece : pieces) {
        if (piece == u".") continue;
        if (piece == u"..") {
            if (out.empty()) return false;  // would climb above the drive
            out.pop_back();
            continue;
        }
        // No Windows name ends in a dot or a blank: "photo. " is "photo".
        while (!piece.empty() && (piece.back() == u'.' || piece.back() == u' ')) piece.remove_suffix(1);
        if (piece.empty()) continue;
        if (!IsValidName(piece)) return false;
        out.emplace_back(piece);
    }
    return true;
}

// What a lookup of a name in a host folder found.
struct HostEntry {
    std::filesystem::path path;  // the entry, or where it would be
    bool isDirectory = false;    // a folder, or a link to one
    bool missing = false;        // the folder holds no entry of that name in any case
};

// The entry's type from its own status (links followed to their target).
HostEntry Entry(std::filesystem::path path, const struct stat& own) {
    bool directory = S_ISDIR(own.st_mode);
    struct stat target {};
    if (S_ISLNK(own.st_mode)) directory = ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return {std::move(path), directory};
}

// The entry of the folder `dir` named `name` in any case; the exact spelling first.
HostEntry MatchComponent(const std::filesystem::path& dir, const std::u16string& name) {
    const std::string utf8 = Utf16ToUtf8(name);
    auto exact = dir / utf8;
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) return Entry(std::move(exact), st);
    if (errno == ENOTDIR) return {std::move(exact)};
    const bool noEntry = errno == ENOENT;
    for (const std::string& entry : EntriesNamedNoCase(dir, name)) {
        auto found = dir / entry;
        if (::lstat(found.c_str(), &st) == 0) return Entry(std::move(found), st);
    }
    return {std::move(exact), false, noEntry};
}

struct CurrentDirectoryState {
    std::mutex mutex;
    std::u16string path;
};

CurrentDirectoryState& CurrentDirectoryStore() {
    static CurrentDirectoryState state;
    return state;
}

}  // namespace

bool IsDevicePath(std::u16string_view path) {
    if (path.size() < 4 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || !IsSeparator(path[3])) return false;
    if (path[2] == u'.') return true;
    if (path[2] == u'?') return !HasDrive(path.substr(4));
    return false;
}

std::optional<WindowsPathParts> ParseWindowsPath(std::u16string_view path) {
    // "\\?\C:\..." is the long form of an ordinary file path.
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == u'?' && IsSeparator(path[3]))
        path.remove_prefix(4);
    if (!HasDrive(path)) return std::nullopt;
    WindowsPathParts parts;
    parts.drive = UpperDrive(path[0]);
    path.remove_prefix(2);
    // "C:x" is relative to the drive's current directory: not a full path.
    if (!path.empty() && !IsSeparator(path[0])) return std::nullopt;
    if (!AppendComponents(path, parts.components)) return std::nullopt;
    return parts;
}

std::u16string JoinWindowsPath(const WindowsPathParts& parts) {
    std::u16string out{parts.drive, u':', u'\\'};
    for (size_t i = 0; i < parts.components.size(); ++i) {
        if (i) out += u'\\';
        out += parts.components[i];
    }
    return out;
}

std::optional<MappedPath> MapWindowsPathSeen(std::u16string_view path) {
    auto parts = ParseWindowsPath(path);
    if (!parts) return std::nullopt;
    // A path whose every name stands as written is itself: the host found
    // each component in that spelling, as the walk below would have. So is
    // the folder above a name still to be matched.
    std::filesystem::path written = MachineRoot() / std::string(1, char(parts->drive));
    for (const auto& component : parts->components) written /= Utf16ToUtf8(component);
    struct stat st {};
    if (::stat(written.c_str(), &st) == 0) return MappedPath{std::move(written), st};
    if (!parts->components.empty() && ::stat(written.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        HostEntry entry = MatchComponent(written.parent_path(), parts->components.back());
        return MappedPath{std::move(entry.path), std::nullopt, entry.missing};
    }
    // Below an entry that is no folder (or is missing) the names are taken as written.
    HostEntry host = MatchComponent(MachineRoot(), std::u16string(1, parts->drive));
    for (const auto& component : parts->components)
        host = host.isDirectory ? MatchComponent(host.path, component) : HostEntry{host.path / Utf16ToUtf8(component)};
    return MappedPath{std::move(host.path), std::nullopt};
}

std::optional<std::filesystem::path> MapWindowsPath(std::u16string_view path) {
    auto mapped = MapWindowsPathSeen(path);
    if (!mapped) return std::nullopt;
    return std::move(mapped->host);
}

std::u16string ToWindowsPath(const std::filesystem::path& hostPath) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(hostPath, ec);
    if (ec) return {};
    const auto relative = absolute.lexically_normal().lexically_relative(MachineRoot());
    auto it = relative.begin();
    if (relative.empty() || it == relative.end()) return {};
    const std::u16string drive = Utf8ToUtf16(it->string());
    if (drive.size() != 1 || !IsDriveLetter(drive[0])) return {};
    WindowsPathParts parts;
    parts.drive = UpperDrive(drive[0]);
    for (++it; it != relative.end(); ++it) {
        const auto piece = it->string();
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") return {};
        parts.components.push_back(Utf8ToUtf16(piece));
    }
    return JoinWindowsPath(parts);
}

std::optional<std::u16string> FullWindowsPath(std::u16string_view path) {
    if (path.empty()) return std::nullopt;
    if (IsDevicePath(path)) return std::nullopt;
    std::u16string full;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        if (path.size() < 4 || path[2] != u'?') return std::nullopt;  // UNC share
        full = path.substr(4);
    } else if (HasDrive(path) && (path.size() == 2 || !IsSeparator(path[2]))) {
        // "C:x": relative to the current directory when it is on that drive.
        const std::u16string current = CurrentWindowsDirectory();
        if (UpperDrive(current[0]) == UpperDrive(path[0]))
            full = current + u'\\' + std::u16string(path.substr(2));
        else
            full = std::u16string{UpperDrive(path[0]), u':', u'\\'} + std::u16string(path.substr(2));
    } else if (HasDrive(path)) {
        full = path;
    } else if (IsSeparator(path[0])) {
        full = CurrentWindowsDirectory().substr(0, 2) + std::u16string(path);
    } else {
        full = CurrentWindowsDirectory() + u'\\' + std::u16string(path);
    }
    auto parts = ParseWindowsPath(full);
    if (!parts) return std::nullopt;
    return JoinWindowsPath(*parts);
}

std::u16string CurrentWindowsDirectory() {
    auto& s = CurrentDirectoryStore();
    std::lock_guard lock(s.mutex);
    if (s.path.empty()) {
        // A program started in a folder of the machine begins there.
        std::error_code ec;
        auto host = std::filesystem::current_path(ec);
        s.path = ec ? std::u16string() : ToWindowsPath(host);
        if (s.path.empty()) s.path = u"C:\\";
    }
    return s.path;
}

void SetCurrentWindowsDirectory(std::u16string path) {
    auto& s = CurrentDirectoryStore();
    std::lock_guard lock(s.mutex);
    s.path = std::move(path);
}
