// SafeFileName.
#include "Apps/Picferry/SafeFileName.h"

#include <algorithm>
#include <array>

namespace {

// Control characters below 0x20 and the nine punctuation marks a Windows file name may not hold.
bool IsForbidden(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'/' || c == u'\\' || c == u'|' ||
           c == u'?' || c == u'*';
}

// ASCII-only upper-casing, enough because every device name is ASCII.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices whatever extension follows.
bool IsDeviceName(std::u16string_view name) {
    std::u16string stem;
    // The stem ends at the first dot, so "con.jpg" and "CON.tar.gz" both give "CON"; its trailing
    // blanks are dropped next, so "NUL .jpg" also counts.
    for (char16_t c : name.substr(0, name.find(u'.'))) stem += Upper(c);
    while (!stem.empty() && stem.back() == u' ') stem.pop_back();
    static constexpr std::array<std::u16string_view, 4> kPlain{u"CON", u"PRN", u"AUX", u"NUL"};
    if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) return true;
    // Only the digits 1 to 9 count, so "COM0" and "CONSOLE" stay plain names.
    return stem.size() == 4 && (stem.starts_with(u"COM") || stem.starts_with(u"LPT")) && stem[3] >= u'1' &&
           stem[3] <= u'9';
}

// Eight digits, most significant first, zero-padded: 0x2A gives "0000002A".
std::u16string Hex(uint32_t value) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out(8, u'0');
    for (int i = 7; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return out;
}

}  // namespace

std::u16string SafeFileName(std::u16string_view name, uint32_t number) {
    // Cutting after the last \, / or : drops folders, ".." steps and a drive prefix such as "C:".
    const size_t cut = name.find_last_of(u"\\/:");
    std::u16string base(cut == std::u16string_view::npos ? name : name.substr(cut + 1));
    std::replace_if(base.begin(), base.end(), IsForbidden, u'_');
    while (!base.empty() && (base.back() == u'.' || base.back() == u' ')) base.pop_back();
    const bool onlyDots = std::all_of(base.begin(), base.end(), [](char16_t c) { return c == u'.'; });
    // ".", ".." and a name ending in a separator are all empty by now; with number 0x2A they
    // become "Photo0000002A".
    if (base.empty() || onlyDots) return u"Photo" + Hex(number);
    // Checked on the final name, after replacement and trimming; the leading '_' makes the stem no
    // device name.
    if (IsDeviceName(base)) base.insert(base.begin(), u'_');
    return base;
}
