// The shell's path text helpers.
#include "Platform/fs/PathApi.h"

#include <string>
#include <vector>

#include "Platform/base/WideString.h"
#include "Platform/fs/FileApi.h"

namespace {

// Only an ASCII letter followed by a colon counts as a drive, so "1:" is not one.
bool HasDrive(std::u16string_view p) {
    return p.size() >= 2 && p[1] == u':' && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'));
}

// Only two backslashes count here, not two forward slashes.
bool IsUnc(std::u16string_view p) { return p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\'; }

// The part of a path that ".." cannot remove: "C:\", "\\", "\", "C:" or nothing.
std::u16string_view RootOf(std::u16string_view p) {
    // "C:\x" gives "C:\", and "C:x" gives "C:".
    if (HasDrive(p)) return p.size() >= 3 && p[2] == u'\\' ? p.substr(0, 3) : p.substr(0, 2);
    if (IsUnc(p)) return p.substr(0, 2);
    if (!p.empty() && p[0] == u'\\') return p.substr(0, 1);
    return {};
}

// The root is set aside, and the rest is split on backslashes into the kept pieces in out. For
// "a\..\..\b", "a" is pushed, the first ".." pops it, and the second ".." is kept because the path
// is relative. The result is "..\b".
std::u16string Canonical(std::u16string_view src) {
    const std::u16string_view root = RootOf(src);
    std::u16string_view rest = src.substr(root.size());
    const bool rooted = !root.empty();
    std::vector<std::u16string_view> out;
    bool trailing = false;
    size_t i = 0;
    // The loop runs up to and including size, so a last piece with no backslash after it is still
    // seen. When j reaches the end, i becomes size+1 and the loop stops.
    while (i <= rest.size()) {
        size_t j = rest.find(u'\\', i);
        if (j == std::u16string_view::npos) j = rest.size();
        const std::u16string_view piece = rest.substr(i, j - i);
        const bool last = j == rest.size();
        // An empty last piece means the rest ended with a backslash. An empty rest sets no
        // trailing mark.
        if (last && piece.empty()) {
            trailing = !rest.empty();
            break;
        }
        if (piece == u".") {
            trailing = last ? false : trailing;
        } else if (piece == u"..") {
            // An earlier ".." is never cancelled, so "..\.." keeps both. In a rooted path, a ".."
            // with nothing to remove is dropped.
            if (!out.empty() && out.back() != u"..") out.pop_back();
            else if (!rooted) out.push_back(piece);
        } else {
            // Empty pieces from doubled backslashes are kept, so the doubled backslash stays in
            // the result.
            out.push_back(piece);
        }
        i = j + 1;
    }
    std::u16string result(root);
    for (size_t k = 0; k < out.size(); ++k) {
        if (k) result += u'\\';
        result += out[k];
    }
    // A trailing backslash survives only after a kept component. For "C:\a\..", only the root
    // "C:\" is left.
    if (trailing && !out.empty()) result += u'\\';
    // An input that leaves nothing at all becomes a single backslash.
    if (result.empty()) result = u"\\";
    return result;
}

std::u16string Combined(std::u16string_view dir, std::u16string_view file) {
    if (HasDrive(file) || IsUnc(file)) return std::u16string(file);
    // For dir "C:\x\y" and file "\z", the root "C:\" loses its backslash and gives "C:\z".
    if (!file.empty() && file[0] == u'\\') {
        // Under the root of dir.
        std::u16string_view root = RootOf(dir);
        if (!root.empty() && root.back() == u'\\') root.remove_suffix(1);
        return std::u16string(root) + std::u16string(file);
    }
    std::u16string joined(dir);
    if (!joined.empty() && !file.empty() && joined.back() != u'\\') joined += u'\\';
    joined += file;
    return joined;
}

}  // namespace

LPWSTR WINAPI PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file) {
    if (!dest) return nullptr;
    if (!dir && !file) {
        dest[0] = 0;
        return nullptr;
    }
    const std::u16string result = Canonical(Combined(WideView(dir), WideView(file)));
    // A result of MAX_PATH characters or more leaves no room for the terminator.
    if (result.size() >= MAX_PATH) {
        dest[0] = 0;
        return nullptr;
    }
    CopyWide(dest, MAX_PATH, result);
    return dest;
}

BOOL WINAPI PathAppendW(LPWSTR path, LPCWSTR more) {
    if (!path || !more) return FALSE;
    std::u16string_view tail = WideView(more);
    if (!IsUnc(tail) && !HasDrive(tail))
        while (!tail.empty() && tail[0] == u'\\') tail.remove_prefix(1);
    const std::u16string result = Canonical(Combined(WideView(path), tail));
    // The buffer is written only after the length check, so `path` stays as it was on FALSE.
    if (result.size() >= MAX_PATH) return FALSE;
    CopyWide(path, MAX_PATH, result);
    return TRUE;
}

BOOL WINAPI PathCanonicalizeW(LPWSTR dest, LPCWSTR src) {
    if (!dest || !src) return FALSE;
    const std::u16string_view text = WideView(src);
    // The source length is checked before any work, and again for the result.
    if (text.size() >= MAX_PATH) {
        dest[0] = 0;
        return FALSE;
    }
    const std::u16string result = Canonical(text);
    if (result.size() >= MAX_PATH) {
        dest[0] = 0;
        return FALSE;
    }
    CopyWide(dest, MAX_PATH, result);
    return TRUE;
}

LPWSTR WINAPI PathFindExtensionW(LPCWSTR path) {
    if (!path) return nullptr;
    const WCHAR* dot = nullptr;
    const WCHAR* p = path;
    for (; *p; ++p) {
        // A separator forgets the dot seen so far, so "E:\DCIM.X\README" has no extension and
        // points at its terminator.
        if (*p == u'\\' || *p == u'/') dot = nullptr;
        else if (*p == u'.') dot = p;
    }
    return const_cast<LPWSTR>(dot ? dot : p);
}

LPWSTR WINAPI PathFindFileNameW(LPCWSTR path) {
    if (!path) return nullptr;
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p) {
        // A separator that ends the text does not start a name.
        if ((*p == u'\\' || *p == u'/' || *p == u':') && p[1] && p[1] != u'\\' && p[1] != u'/') name = p + 1;
    }
    return const_cast<LPWSTR>(name);
}

BOOL WINAPI PathFileExistsW(LPCWSTR path) {
    // Goes through GetFileAttributesW, so the name is matched the way the file calls match it,
    // without regard to case.
    return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL WINAPI PathQuoteSpacesW(LPWSTR path) {
    if (!path) return FALSE;
    const std::u16string_view text = WideView(path);
    // The two quotes need room along with the terminator, so the text length plus 2 must stay
    // below MAX_PATH.
    if (text.find(u' ') == std::u16string_view::npos || text.size() + 2 >= MAX_PATH) return FALSE;
    const std::u16string quoted = u"\"" + std::u16string(text) + u"\"";
    CopyWide(path, MAX_PATH, quoted);
    return TRUE;
}

void WINAPI PathUnquoteSpacesW(LPWSTR path) {
    if (!path) return;
    const std::u16string_view text = WideView(path);
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
        const std::u16string inner(text.substr(1, text.size() - 2));
        // The unquoted text is two characters shorter, so it is copied back in place with its own
        // length plus the terminator.
        CopyWide(path, inner.size() + 1, inner);
    }
}

BOOL WINAPI PathRemoveFileSpecW(LPWSTR path) {
    if (!path) return FALSE;
    const std::u16string_view text = WideView(path);
    const size_t root = RootOf(text).size();
    size_t cut = text.find_last_of(u'\\');
    // "C:\a" has its last backslash at 2, inside the root of 3, so it is cut to "C:\". "name" has
    // no root and no backslash and becomes empty. "C:\" is only a root and gives FALSE.
    if (cut == std::u16string_view::npos || cut < root) {
        // Nothing but a root, or one name below it: keep the root's backslash.
        if (text.size() == root) return FALSE;
        path[root] = 0;
        return TRUE;
    }
    path[cut] = 0;
    return TRUE;
}

LPWSTR WINAPI PathAddBackslashW(LPWSTR path) {
    if (!path) return nullptr;
    const size_t n = WideLength(path);
    // A path that already ends in a backslash is left as it is, and its end is returned.
    if (n > 0 && path[n - 1] == u'\\') return path + n;
    if (n + 1 >= MAX_PATH) return nullptr;
    path[n] = u'\\';
    path[n + 1] = 0;
    return path + n + 1;
}

BOOL WINAPI PathIsRelativeW(LPCWSTR path) {
    const std::u16string_view text = WideView(path);
    // A UNC path, which starts with a backslash, counts as not relative. Forward slashes are not
    // looked at.
    return !(HasDrive(text) || (!text.empty() && text[0] == u'\\'));
}
