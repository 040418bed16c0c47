/*
 * Checks GetLocaleInfoW's two kinds of value over a spread of locales and code pages. It also
 * checks that each failure returns 0 with the expected last error and leaves the buffer untouched,
 * and that a capacity of zero answers the size without a buffer.
 */
#include "Platform/shell/LocaleInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"

namespace {

TEST(LocaleInfo, AbbreviatedCountryNames) {
    const struct {
        LCID locale;
        std::u16string country;
    } cases[] = {{0x0409, u"USA"}, {0x0407, u"DEU"}, {0x040C, u"FRA"}, {0x0410, u"ITA"}, {0x0C0A, u"ESP"},
                 {0x040A, u"ESP"}, {0x0809, u"GBR"}, {0x100C, u"CHE"}, {0x0C07, u"AUT"}, {0x2C0A, u"ARG"}};
    for (const auto& c : cases) {
        WCHAR text[16] = {};
        // Three letters plus the terminator make 4.
        EXPECT_EQ(GetLocaleInfoW(c.locale, LOCALE_SABBREVCTRYNAME, text, 16), 4) << c.locale;
        EXPECT_EQ(std::u16string(text), c.country) << c.locale;
    }
}

TEST(LocaleInfo, DefaultAnsiCodePages) {
    const struct {
        LCID locale;
        std::u16string codePage;
    } cases[] = {{0x0409, u"1252"}, {0x0407, u"1252"}, {0x0411, u"932"}, {0x0419, u"1251"},
                 {0x0415, u"1250"}, {0x0404, u"950"},  {0x0804, u"936"},  {0x041F, u"1254"}};
    for (const auto& c : cases) {
        WCHAR text[16] = {};
        // The expected count is the digits plus the terminator: "932" gives 4, "1252" gives 5.
        EXPECT_EQ(GetLocaleInfoW(c.locale, LOCALE_IDEFAULTANSICODEPAGE, text, 16), int(c.codePage.size() + 1))
            << c.locale;
        EXPECT_EQ(std::u16string(text), c.codePage) << c.locale;
    }
}

TEST(LocaleInfo, FailuresLeaveTheBufferAndSayWhy) {
    const struct {
        LCID locale;
        LCTYPE type;
        int capacity;
        DWORD error;
    } cases[] = {
        {0x0000, LOCALE_SABBREVCTRYNAME, 16, ERROR_INVALID_PARAMETER},  // no locale
        {0x0401, LOCALE_SABBREVCTRYNAME, 16, ERROR_INVALID_PARAMETER},  // one the machine doesn't know
        {0xFFFFFFFF, LOCALE_SABBREVCTRYNAME, 16, ERROR_INVALID_PARAMETER},
        {0x0409, 0x1234, 16, ERROR_INVALID_FLAGS},
        {0x0409, LOCALE_SABBREVCTRYNAME, 3, ERROR_INSUFFICIENT_BUFFER},  // no room for the terminator
        {0x0409, LOCALE_SABBREVCTRYNAME, -1, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // The buffer starts as "x", so any write made during a failure would show.
        WCHAR text[16] = {u'x', 0};
        // Clearing the last error keeps an earlier call's error from satisfying the check.
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoW(c.locale, c.type, text, c.capacity), 0) << c.locale;
        EXPECT_EQ(GetLastError(), c.error) << c.locale;
        EXPECT_EQ(std::u16string(text), u"x") << c.locale;
    }
    SetLastError(0);
    // A null buffer with a nonzero capacity is refused.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SABBREVCTRYNAME, nullptr, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LocaleInfo, ACapacityOfZeroAsksForTheSize) {
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SABBREVCTRYNAME, nullptr, 0), 4);
    // A buffer of exactly the needed 4 characters is enough.
    WCHAR exact[4] = {};
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SABBREVCTRYNAME, exact, 4), 4);
    EXPECT_EQ(std::u16string(exact), u"DEU");
}

}  // namespace
