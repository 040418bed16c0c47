// The machine's locale table.
#include "Platform/shell/LocaleInfo.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"

namespace {

// One row per locale the machine knows; its code page is derived, not stored.
struct LocaleFacts {
    LCID locale;
    std::u16string_view abbreviatedCountry;
};

// Sorted by identifier.
constexpr LocaleFacts kLocales[] = {
    {0x0404, u"TWN"}, {0x0405, u"CZE"}, {0x0406, u"DNK"}, {0x0407, u"DEU"}, {0x0408, u"GRC"}, {0x0409, u"USA"},
    {0x040A, u"ESP"}, {0x040B, u"FIN"}, {0x040C, u"FRA"}, {0x040E, u"HUN"}, {0x0410, u"ITA"}, {0x0411, u"JPN"},
    {0x0412, u"KOR"}, {0x0413, u"NLD"}, {0x0414, u"NOR"}, {0x0415, u"POL"}, {0x0416, u"BRA"}, {0x0419, u"RUS"},
    {0x041D, u"SWE"}, {0x041F, u"TUR"}, {0x0804, u"CHN"}, {0x0807, u"CHE"}, {0x0809, u"GBR"}, {0x080A, u"MEX"},
    {0x080C, u"BEL"}, {0x0810, u"CHE"}, {0x0813, u"BEL"}, {0x0816, u"PRT"}, {0x0C07, u"AUT"}, {0x0C09, u"AUS"},
    {0x0C0A, u"ESP"}, {0x0C0C, u"CAN"}, {0x1007, u"LUX"}, {0x1009, u"CAN"}, {0x100C, u"CHE"}, {0x1409, u"NZL"},
    {0x140C, u"LUX"}, {0x1809, u"IRL"}, {0x2C0A, u"ARG"},
};

// Checked at compile time because Find's binary search relies on the order; a row out of place
// fails the build.
static_assert(std::is_sorted(std::begin(kLocales), std::end(kLocales),
                             [](const LocaleFacts& a, const LocaleFacts& b) { return a.locale < b.locale; }));

// lower_bound finds the first row not below the id, so equality is checked too: 0x0401 lands on
// 0x0404 and gives null.
const LocaleFacts* Find(LCID locale) {
    const auto it = std::lower_bound(std::begin(kLocales), std::end(kLocales), locale,
                                     [](const LocaleFacts& facts, LCID id) { return facts.locale < id; });
    return it != std::end(kLocales) && it->locale == locale ? &*it : nullptr;
}

// The ANSI code page by the locale's primary language (traditional and
// simplified Chinese apart); Western languages use 1252.
std::u16string_view AnsiCodePage(LCID locale) {
    // The low ten bits are the primary language: 0x0C0A & 0x3FF is 0x0A, which gives "1252";
    // 0x0804 gives 0x04 and, not being 0x0404, "936".
    switch (locale & 0x3FF) {
    case 0x04: return locale == 0x0404 ? u"950" : u"936";
    case 0x05: case 0x0E: case 0x15: return u"1250";
    case 0x08: return u"1253";
    case 0x11: return u"932";
    case 0x12: return u"949";
    case 0x19: return u"1251";
    case 0x1F: return u"1254";
    default: return u"1252";
    }
}

}  // namespace

int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int capacity) {
    // The buffer check comes first, so a bad buffer fails with ERROR_INVALID_PARAMETER whatever
    // the locale or type.
    if (capacity < 0 || (capacity > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LocaleFacts* facts = Find(locale);
    if (!facts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Only these two kinds of value are held.
    if (type != LOCALE_SABBREVCTRYNAME && type != LOCALE_IDEFAULTANSICODEPAGE) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::u16string_view value = type == LOCALE_SABBREVCTRYNAME ? facts->abbreviatedCountry : AnsiCodePage(locale);
    // The count includes the terminator: "USA" needs 4.
    const int needed = static_cast<int>(value.size()) + 1;
    // A null buffer with capacity 0 passes the first check and only learns the size.
    if (capacity == 0) return needed;
    // A short buffer gets nothing written, not even a truncated value.
    if (capacity < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(value.begin(), value.end(), data);
    data[value.size()] = 0;
    return needed;
}
