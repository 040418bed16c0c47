// Checks on 8-bit file names that the driver parts take from outside (a
// document's settings, the driver data) before a path is made of them.
#pragma once

#include <algorithm>
#include <string_view>

// Equal when they differ at most in the case of ASCII letters, as Windows
// compares the names of the system's files.
inline bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A file name of its own: no folder, drive or stream part (no backslash,
// slash or colon), no control character, and not "." or ".." or dots alone,
// which Windows would resolve to a folder.
inline bool IsBareFileName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find_first_of("\\/:") != std::string_view::npos) return false;
    if (name.find_first_not_of('.') == std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}
