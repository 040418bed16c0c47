// FindFirstFileW / FindNextFileW / FindClose over a snapshot of one folder.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/HostPath.h"
#include "Platform/fs/WinPath.h"

namespace {

struct FoundEntry {
    std::u16string name;
    HostFileInfo info;
};

class FindObject : public KernelObject {
public:
    explicit FindObject(std::vector<FoundEntry> entries) : m_entries(std::move(entries)) {}

    // The next entry, or false when the listing is used up.
    bool Next(FoundEntry& out) {
        std::lock_guard lock(m_mutex);
        if (m_next >= m_entries.size()) return false;
        out = m_entries[m_next++];
        return true;
    }

private:
    std::mutex m_mutex;
    std::vector<FoundEntry> m_entries;
    size_t m_next = 0;
};

// Windows wildcards: '*' any run of characters, '?' one character, letters
// in any case. "*.*" is every name, with or without a dot.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
    if (pattern == u"*.*") pattern = u"*";
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || FoldUpper(pattern[p]) == FoldUpper(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

bool IsValidPattern(std::u16string_view pattern) {
    for (char16_t c : pattern)
        if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u':') return false;
    return !pattern.empty();
}

void Fill(const FoundEntry& entry, WIN32_FIND_DATAW& data) {
    data = WIN32_FIND_DATAW{};
    data.dwFileAttributes = entry.info.attributes;
    data.ftCreationTime = entry.info.creation;
    data.ftLastAccessTime = entry.info.lastAccess;
    data.ftLastWriteTime = entry.info.lastWrite;
    data.nFileSizeHigh = static_cast<DWORD>(entry.info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(entry.info.size);
    CopyWide(data.cFileName, MAX_PATH, entry.name);
}

// A host name a Windows volume can hold as one component, spelt so that a
// path built from it names this entry and no other: no separator or reserved
// character, no trailing dot or blank (a path drops them, and would name
// another entry), and text that converts back to the same host bytes.
bool IsWindowsName(const std::string& hostName, const std::u16string& name) {
    if (name.empty() || name.size() >= MAX_PATH || Utf16ToUtf8(name) != hostName) return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'\\' || c == u'/' || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' ||
            c == u'?' || c == u'*')
            return false;
    return name.back() != u'.' && name.back() != u' ';
}

// Drives other than C: are removable cards, whose FAT volume holds regular
// files and folders alone: a link, a FIFO or a device node there is not shown,
// so nothing beyond the card is reached as its file, and no listed entry is
// one whose open waits for a writer or reads without end.
bool IsForeignToCard(const HostPath& dir, const std::string& hostName) {
    if (dir.windows.empty() || dir.windows[0] == u'C') return false;
    struct stat st {};
    return ::lstat((dir.host / hostName).c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

HANDLE FailHandle(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE WINAPI FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData) {
    if (!fileName || !findFileData) return FailHandle(ERROR_INVALID_PARAMETER);
    const std::u16string_view text = WideView(fileName);
    // The last component is the pattern; what comes before it is the folder.
    const size_t cut = text.find_last_of(u"\\/");
    std::u16string folder;
    std::u16string_view pattern;
    if (cut == std::u16string_view::npos) {
        const bool drive = text.size() >= 2 && text[1] == u':';
        folder = drive ? std::u16string(text.substr(0, 2)) : u".";
        pattern = drive ? text.substr(2) : text;
    } else {
        folder = text.substr(0, cut + 1);
        pattern = text.substr(cut + 1);
    }
    if (pattern.empty()) return FailHandle(ERROR_FILE_NOT_FOUND);
    if (!IsValidPattern(pattern)) return FailHandle(ERROR_INVALID_NAME);
    auto dir = ResolveHostPath(folder.c_str());
    if (!dir) return INVALID_HANDLE_VALUE;
    const bool isRoot = dir->windows.size() == 3;  // "C:\"

    DIR* listing = ::opendir(dir->host.c_str());
    if (!listing) {
        const int e = errno;
        return FailHandle(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32FromErrno(e, dir->host));
    }
    std::vector<FoundEntry> entries;
    while (dirent* d = ::readdir(listing)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        FoundEntry entry{Utf8ToUtf16(name), {}};
        if (!IsWindowsName(name, entry.name) || !Matches(pattern, entry.name) || IsForeignToCard(*dir, name)) continue;
        if (!ReadHostFileInfo(dir->host / name, entry.info)) continue;  // a dangling link
        entries.push_back(std::move(entry));
    }
    ::closedir(listing);
    // The order of a Windows volume: names without regard to case.
    std::sort(entries.begin(), entries.end(), [](const FoundEntry& a, const FoundEntry& b) {
        const int c = CompareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    if (!isRoot) {
        std::vector<FoundEntry> dots;
        for (std::u16string_view dot : {u".", u".."}) {
            if (!Matches(pattern, dot)) continue;
            FoundEntry entry{std::u16string(dot), {}};
            ReadHostFileInfo(dot == u"." ? dir->host : dir->host.parent_path(), entry.info);
            dots.push_back(std::move(entry));
        }
        entries.insert(entries.begin(), dots.begin(), dots.end());
    }
    if (entries.empty()) return FailHandle(ERROR_FILE_NOT_FOUND);
    auto find = std::make_shared<FindObject>(std::move(entries));
    FoundEntry first;
    find->Next(first);
    Fill(first, *findFileData);
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(std::move(find));
}

BOOL WINAPI FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findFileData) {
    auto find = LookupHandleAs<FindObject>(findFile);
    if (!find) return Fail(ERROR_INVALID_HANDLE);
    if (!findFileData) return Fail(ERROR_INVALID_PARAMETER);
    FoundEntry entry;
    if (!find->Next(entry)) return Fail(ERROR_NO_MORE_FILES);
    Fill(entry, *findFileData);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE findFile) {
    if (!LookupHandleAs<FindObject>(findFile)) return Fail(ERROR_INVALID_HANDLE);
    return CloseHandle(findFile);
}
