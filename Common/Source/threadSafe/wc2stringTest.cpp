#include "Common/Headers/wc2string.h"

#include <gtest/gtest.h>

#include <optional>

#include "Common/Headers/TSException.h"

namespace {

constexpr const char* kInvalid = "Invalid parameters specified for wide character conversion";
constexpr const char* kFailed = "Wide character string conversion failed";

// Runs `convert`, expecting it to throw the given message and line and leave
// the result as it was.
template <class F>
void ExpectThrows(F convert, const char* message, int line) {
    std::string result = "untouched";
    try {
        convert(result);
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const Tessary::TSException& e) {
        EXPECT_STREQ(e.what(), message);
        EXPECT_EQ(e.file, "threadSafe/wc2string");
        EXPECT_EQ(e.line, line);
    }
    EXPECT_EQ(result, "untouched");
}

}  // namespace

TEST(wc2string, ConvertsTerminatedText) {
    struct Case { const WCHAR* in; std::optional<std::string> out; };
    const Case kCases[] = {
        {u"", ""},
        {u"paper", "paper"},
        {u"caf\u00e9", "caf\xe9"},
        {u"\u0001\u007f\u0080\u00ff", "\x01\x7f\x80\xff"},
        {u"\u20ac", std::nullopt},
        {u"ok\u0100", std::nullopt},
    };
    for (const Case& c : kCases) {
        if (c.out) {
            std::string result = "previous";
            wc2string(result, c.in);
            EXPECT_EQ(result, *c.out);
        } else {
            ExpectThrows([&](std::string& r) { wc2string(r, c.in); }, kFailed, 77);
        }
    }
}

TEST(wc2string, CountedFormTakesExactlyCountCharacters) {
    // No terminator within the counted characters: the conversion must not
    // look past them.
    const WCHAR unterminated[] = {u'a', u'b', u'c', u'\u20ac'};
    std::string result = "previous";
    wc2string(result, unterminated, 3);
    EXPECT_EQ(result, "abc");

    // A zero inside the count is converted, not taken as the end.
    const WCHAR withZero[] = {u'a', u'\0', u'b'};
    wc2string(result, withZero, 3);
    EXPECT_EQ(result, std::string("a\0b", 3));

    wc2string(result, u"xyz", 0);
    EXPECT_EQ(result, "");
    result = "previous";
    wc2string(result, nullptr, 0);
    EXPECT_EQ(result, "");

    ExpectThrows([&](std::string& r) { wc2string(r, unterminated, 4); }, kFailed, 77);
}

TEST(wc2string, RejectsInvalidParameters) {
    ExpectThrows([](std::string& r) { wc2string(r, nullptr, 1); }, kInvalid, 58);
    ExpectThrows([](std::string& r) { wc2string(r, u"abc", -1); }, kInvalid, 58);
    ExpectThrows([](std::string& r) { wc2string(r, nullptr); }, kInvalid, 58);
}

TEST(string2wc, WidensEveryByteAndTerminates) {
    std::vector<WCHAR> wide = {u'o', u'l', u'd'};
    std::string bytes = "a";
    bytes += '\xe9';
    bytes += '\xff';
    EXPECT_EQ(string2wc(wide, bytes), 3);
    EXPECT_EQ(wide, (std::vector<WCHAR>{u'a', u'\u00e9', u'\u00ff', u'\0'}));

    EXPECT_EQ(string2wc(wide, ""), 0);
    EXPECT_EQ(wide, std::vector<WCHAR>{u'\0'});
}

TEST(string2wc, RoundTripsThroughWc2string) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    std::vector<WCHAR> wide;
    ASSERT_EQ(string2wc(wide, bytes), 255);
    std::string back;
    wc2string(back, wide.data());
    EXPECT_EQ(back, bytes);
}
