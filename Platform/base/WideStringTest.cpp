/*
 * Tests the wide-text helpers: null and empty lengths, ASCII and Latin-1 case folding, ordering,
 * and copies that truncate and terminate.
 */
#include "Platform/base/WideString.h"

#include <gtest/gtest.h>

TEST(WideString, LengthsAndNulls) {
    EXPECT_EQ(WideLength(nullptr), 0u);
    EXPECT_EQ(WideLength(u""), 0u);
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    EXPECT_EQ(WideView(nullptr), u"");
}

TEST(WideString, CaseInsensitiveNames) {
    EXPECT_TRUE(EqualsNoCase(u"QRNR_Enu.DLL", u"qrnr_enu.dll"));
    // U+00E9 folds to U+00C9 by the Latin-1 rule.
    EXPECT_TRUE(EqualsNoCase(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
    EXPECT_FALSE(EqualsNoCase(u"abc", u"abcd"));
    EXPECT_LT(lstrcmpiW(u"abc", u"ABD"), 0);
    EXPECT_GT(lstrcmpiW(u"b", u"A"), 0);
    EXPECT_EQ(lstrcmpW(u"a", u"A") != 0, true);
}

TEST(WideString, CopyTruncatesAndTerminates) {
    WCHAR buf[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(CopyWide(buf, 4, u"abcdef"), 3u);
    EXPECT_EQ(std::u16string(buf), u"abc");
    lstrcpynW(buf, u"z", 4);
    EXPECT_EQ(std::u16string(buf), u"z");
    // Zero capacity writes nothing, so the earlier "z" survives.
    EXPECT_EQ(CopyWide(buf, 0, u"q"), 0u);
    EXPECT_EQ(buf[0], u'z');
}
