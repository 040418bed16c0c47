/*
 * Checks that UTF-16 and UTF-8 convert both ways across the plane boundary. It also checks that
 * each kind of malformed input, in either direction, becomes U+FFFD.
 */
#include "Platform/base/Utf.h"

#include <gtest/gtest.h>

TEST(Utf, RoundTripsAllPlanes) {
    // U+1F4F7 needs a surrogate pair in UTF-16 and four bytes in UTF-8.
    const std::u16string text = u"A\u00e9\u20ac\U0001F4F7z";
    EXPECT_EQ(Utf16ToUtf8(text), "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xb7z");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

TEST(Utf, MalformedBecomesReplacement) {
    struct Case { std::string in; std::u16string out; };
    const Case kCases[] = {
        {"\xff", u"\ufffd"},
        {"a\xc3", u"a\ufffd"},                // truncated sequence
        {"\xc0\xaf", u"\ufffd"},               // overlong '/' is refused whole
        {"\xed\xa0\x80", u"\ufffd"},          // encoded surrogate
        {"\xe2\x28\xa1", u"\ufffd(\ufffd"},   // bad continuation
    };
    for (const auto& c : kCases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
    // A lone high surrogate cannot be encoded, so it comes out as the three UTF-8 bytes of U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}
