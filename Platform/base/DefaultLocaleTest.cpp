/*
 * Checks that all 256 byte values widen to the same code and narrow back unchanged. It also checks
 * that narrowing stops at U+0100 and leaves the output alone when it does.
 */
#include "Platform/base/DefaultLocale.h"

#include <gtest/gtest.h>

TEST(DefaultLocale, EveryByteRoundTrips) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    const std::u16string wide = DefaultLocaleToWide(bytes);
    ASSERT_EQ(wide.size(), 256u);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(wide[b], char16_t(b));
    std::string back;
    ASSERT_TRUE(WideToDefaultLocale(wide, back));
    EXPECT_EQ(back, bytes);
}

TEST(DefaultLocale, RefusesAboveLatin1AndKeepsOutput) {
    struct Case { std::u16string in; bool ok; std::string out; };
    const Case kCases[] = {
        {u"", true, ""},
        {u"caf\u00e9", true, "caf\xe9"},
        {u"\u00ff", true, "\xff"},
        {u"\u0100", false, "keep"},
        {u"price \u20ac", false, "keep"},
    };
    for (const auto& c : kCases) {
        // The output starts as "keep", so the failing cases prove it was not touched.
        std::string out = "keep";
        EXPECT_EQ(WideToDefaultLocale(c.in, out), c.ok);
        EXPECT_EQ(out, c.out);
    }
}
