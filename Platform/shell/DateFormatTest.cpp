// Short dates by the user's locale and pictures, and the size protocol.
#include "Platform/shell/DateFormat.h"

#include <gtest/gtest.h>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/shell/UserLocale.h"

namespace {

// Day 7 of month 3; its day-of-week field is 0, and neither the check nor the formatting reads it.
constexpr SYSTEMTIME kDay{2026, 3, 0, 7, 10, 0, 0, 0};

// A picture goes with flags 0 and no picture with DATE_SHORTDATE, as GetDateFormatW's flag check
// demands; a zero answer becomes <failed>.
std::u16string Format(LCID locale, const SYSTEMTIME* day, const char16_t* picture = nullptr) {
    WCHAR buffer[64] = {};
    const int n = GetDateFormatW(locale, picture ? 0 : DATE_SHORTDATE, day, picture, buffer, 64);
    return n > 0 ? std::u16string(buffer) : u"<failed>";
}

}  // namespace

TEST(DateFormat, ShortDatesFollowTheLocaleOrTheUsersOwnPicture) {
    struct Case {
        LCID user;
        const char16_t* picture;  // the user's own, or null
        const char16_t* out;
    };
    // The primary language picks the picture, so 0x0C0A shares dd/MM/yyyy with 0x040C; the last
    // rows check that a user picture replaces the locale's and that quoted text and '' come out as
    // written.
    const Case kCases[] = {
        {0x0409, nullptr, u"3/7/2026"},       {0x0407, nullptr, u"07.03.2026"},
        {0x040C, nullptr, u"07/03/2026"},     {0x0410, nullptr, u"07/03/2026"},
        {0x0C0A, nullptr, u"07/03/2026"},     {0x0409, u"yyyy-MM-dd", u"2026-03-07"},
        {0x0409, u"d 'de' M yy", u"7 de 3 26"}, {0x0409, u"'it''s' d", u"it's 7"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.user);
        SetUserDefaultLCID(c.user);
        SetUserShortDatePattern(c.picture ? std::optional<std::u16string>(c.picture) : std::nullopt);
        EXPECT_EQ(Format(LOCALE_USER_DEFAULT, &kDay), c.out);
    }
    // The pattern and LCID are process-wide, so they are reset here for the tests that follow.
    SetUserShortDatePattern(std::nullopt);
    SetUserDefaultLCID(0);
}

TEST(DateFormat, TodayIsTheOverriddenDateWhenOneIsSet) {
    // With the override set, a null date formats it and GetLocalTime reports its day.
    SetLocalTimeOverride(SYSTEMTIME{2026, 12, 1, 14, 9, 30, 0, 0});
    SetUserDefaultLCID(0x0409);
    EXPECT_EQ(Format(LOCALE_USER_DEFAULT, nullptr), u"12/14/2026");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(now.wDay, 14);
    SetLocalTimeOverride(std::nullopt);
    GetLocalTime(&now);
    // After the reset the host clock answers, so only a lower bound on the year can be checked.
    EXPECT_GE(now.wYear, 2024);
    SetUserDefaultLCID(0);
}

TEST(DateFormat, SizesAndBadInput) {
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &kDay, u"yyyy", nullptr, 0), 5);
    WCHAR small[4] = {};
    // Four characters plus the terminator need 5, so a buffer of 4 fails.
    EXPECT_EQ(GetDateFormatW(0x0409, 0, &kDay, u"yyyy", small, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    const SYSTEMTIME february30{2026, 2, 0, 30, 0, 0, 0, 0};
    EXPECT_EQ(Format(0x0409, &february30), u"<failed>");
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    WCHAR buffer[32] = {};
    EXPECT_EQ(GetDateFormatW(0x0409, DATE_LONGDATE, &kDay, nullptr, buffer, 32), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}
