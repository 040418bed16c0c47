// Null-terminated wide text helpers.
#include "Platform/base/WideString.h"

#include <algorithm>

size_t WideLength(const WCHAR* text) {
    if (!text) return 0;
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

std::u16string_view WideView(const WCHAR* text) { return text ? std::u16string_view(text, WideLength(text)) : u""; }

WCHAR FoldUpper(WCHAR c) {
    // ASCII letters fold by subtracting 0x20, e.g. 'a' (0x61) to 'A' (0x41); the Latin-1 range
    // below folds the same way.
    if (c >= u'a' && c <= u'z') return static_cast<WCHAR>(c - 0x20);
    // Latin-1 lower-case letters, except the division sign and y-diaeresis.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 0x20);
    return c;
}

// The first differing folded character decides; if one text is a prefix of the other, the shorter
// sorts first, so "abc" against "ABCD" gives -1.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const WCHAR x = FoldUpper(a[i]);
        const WCHAR y = FoldUpper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

size_t CopyWide(WCHAR* dest, size_t capacity, std::u16string_view src) {
    if (!dest || capacity == 0) return 0;
    // One slot is kept for the terminator: capacity 4 and "abcdef" copy 3 characters and write 0
    // at index 3.
    const size_t n = std::min(capacity - 1, src.size());
    std::copy_n(src.data(), n, dest);
    dest[n] = 0;
    return n;
}

int WINAPI lstrlenW(LPCWSTR text) { return static_cast<int>(WideLength(text)); }

int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return CompareNoCase(WideView(a), WideView(b)); }

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
    // Compares code units exactly, without folding, then clamps the result to -1, 0 or 1.
    const int c = WideView(a).compare(WideView(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

LPWSTR WINAPI lstrcpynW(LPWSTR dest, LPCWSTR src, int capacity) {
    // A zero or negative capacity returns before the conversion to size_t, leaving dest untouched.
    if (capacity <= 0) return dest;
    CopyWide(dest, static_cast<size_t>(capacity), WideView(src));
    return dest;
}
