#include "Platform/base/Format.h"

#include <gtest/gtest.h>

TEST(Format, WideConversions) {
    struct Case { std::u16string fmt; std::u16string expected; std::initializer_list<FormatArg> args; };
    const std::u16string printer = u"Varnel 770";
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
    EXPECT_EQ(FormatA("%s", {u"\u20ac\u00e9"}), "?\xe9");
    EXPECT_EQ(FormatA("%.3s", {"abcdef"}), "abc");
}
