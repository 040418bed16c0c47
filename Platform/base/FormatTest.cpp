/*
 * Drives FormatW and FormatA through table cases for each conversion, flag, precision, length
 * prefix and missing argument. It also covers narrowing wide text, the limit of 1,024 on a field,
 * and how a malformed field still uses up its argument.
 */
#include "Platform/base/Format.h"

#include <gtest/gtest.h>

TEST(Format, WideConversions) {
    struct Case { std::u16string fmt; std::u16string expected; std::initializer_list<FormatArg> args; };
    const std::u16string printer = u"Varnel 770";
    // Worked cases: "%.2d" with 123 keeps all three digits, since precision is a minimum. With %u,
    // -1 shows its 32-bit pattern, 4294967295. "%03d" with -7 has body "-7" and width 3, so one
    // zero goes after the sign, giving "-07".
    const Case kCases[] = {
        {u"%d", u"-42", {-42}},
        {u"%.2d", u"05", {5}},
        {u",%.2d", u",123", {123}},
        {u"%.3d", u"007", {7}},
        {u"%.8X", u"0000040C", {0x40Cu}},
        {u"0x%08X", u"0x00000409", {0x409u}},
        {u"%04x%04x", u"040904b0", {0x0409, 0x04B0}},
        {u"%u", u"4294967295", {-1}},
        {u"%5d|%-5d|", u"   12|12   |", {12, 12}},
        {u"%s (%s)", u"Varnel 770 (USB001)", {printer, u"USB001"}},
        {u"%S", u"narrow\u00e9", {"narrow\xe9"}},
        {u"%c%c", u"AB", {u'A', 'B'}},
        {u"100%%", u"100%", {}},
        {u"%d%d%d", u"12", {1, 2}},  // missing argument prints nothing
        {u"SYSTEM\\%s\\PrinterDriverData", u"SYSTEM\\P1\\PrinterDriverData", {u"P1"}},
        {u"%ld %lu %I64d", u"1 2 3", {1L, 2UL, int64_t(3)}},
        {u"%03d", u"-07", {-7}},
    };
    for (const auto& c : kCases) EXPECT_EQ(FormatW(c.fmt, c.args), c.expected);
}

TEST(Format, NarrowFormatNarrowsWideText) {
    EXPECT_EQ(FormatA("ST=%s&CRU=%d%d", {u"SN123", 1, 2}), "ST=SN123&CRU=12");
    // The euro sign lies above U+00FF and becomes '?'. U+00E9 narrows to byte 0xE9.
    EXPECT_EQ(FormatA("%s", {u"\u20ac\u00e9"}), "?\xe9");
    // A precision on %s cuts the text to three characters.
    EXPECT_EQ(FormatA("%.3s", {"abcdef"}), "abc");
}

// Formats come from language packs: an absurd width or precision must not
// overflow the field's reading or fill without bound. Such a conversion shows
// nothing and takes its argument, so the rest of the text stays aligned.
TEST(Format, OversizedFieldIsMalformed) {
    struct Case { std::u16string fmt; std::u16string expected; };
    // The last two cases show the malformed conversion taking the 7, so the following %d prints
    // 40.
    const Case kCases[] = {
        {u"[%9999999999d]", u"[]"},
        {u"[%2147483647d]", u"[]"},
        {u"[%.9999999999d]", u"[]"},
        {u"[%.2147483648s]", u"[]"},
        {u"[%1025d]", u"[]"},
        {u"[%-4294967297x]", u"[]"},
        {u"[%09999999999999999999999d] %d", u"[] 40"},
        {u"[%.1025d] of %d", u"[] of 40"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FormatW(c.fmt, {7, 40}), c.expected) << std::string(c.fmt.begin(), c.fmt.end());
    // The narrow path behaves the same: the oversized %s takes "a" and shows nothing.
    EXPECT_EQ(FormatA("%99999999999s|%s", {"a", "b"}), "|b");
}

TEST(Format, WidestFieldStillPads) {
    // 1,024 is the largest value ReadField accepts, so the 7 is padded with 1,023 spaces.
    const std::u16string padded = FormatW(u"%1024d", {7});
    ASSERT_EQ(padded.size(), 1024u);
    EXPECT_EQ(padded.back(), u'7');
    // A precision of 1,024 zero-fills the 7 to 1,024 digits.
    EXPECT_EQ(FormatW(u"%.1024d", {7}).size(), 1024u);
    // A string shorter than its precision is left whole, not padded.
    EXPECT_EQ(FormatW(u"%.1024s", {u"abc"}), u"abc");
}
