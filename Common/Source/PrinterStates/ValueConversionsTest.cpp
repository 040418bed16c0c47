/*
 * Table tests for the four conversions. Each case pairs a text with its expected result,
 * std::nullopt meaning rejected, and a mismatch prints the text in quotes. The integer tables
 * cover the int limits and one step past them, where ParseCInteger clamps but ParseDecimalInteger
 * rejects.
 */
#include "Common/Source/PrinterStates/ValueConversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

TEST(ValueConversions, CInteger) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // "0x" and "0xg" read as a lone 0 because no hex digit follows. "08" is octal 0, stopping at
    // the 8. "\xA0" is not white space, so nothing converts.
    const Case cases[] = {
        {"16", 16},           {"0x10", 16},       {"0X1f", 31},        {"010", 8},
        {"12abc", 12},        {"  \t\n-7", -7},   {"+5", 5},           {"0", 0},
        {"0x", 0},            {"0xg", 0},         {"08", 0},           {"-0x10", -16},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"0xFFFFFFFF", INT_MAX}, {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN}, {"-2147483649", INT_MIN}, {"-0x7FFFFFFFFFFFFFFFFFFF", INT_MIN},
        {"", std::nullopt},   {" ", std::nullopt}, {"-", std::nullopt}, {"x10", std::nullopt},
        {"+ 1", std::nullopt}, {"\xA0" "1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ValueConversions, DecimalInteger) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // "0x10" gives 0 and "010" gives 10: only decimal digits are read, so the x ends the number.
    const Case cases[] = {
        {"702", 702},          {" 12 ", 12},          {"0x10", 0},          {"010", 10},
        {"-3", -3},            {"+3", 3},             {"7up", 7},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"", std::nullopt},    {"x", std::nullopt},   {"-", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDecimalInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ValueConversions, Fraction) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    // Trailing text is ignored ("4.5in"), and a bare or signed exponent marker ("1e", "1e+") is
    // left off. "1e39" is beyond the float range and rejected, while "3.4e38" fits.
    const Case cases[] = {
        {"4", 4.0f},        {" 4.5in", 4.5f},    {"6.", 6.0f},         {".5", 0.5f},
        {"-1.5", -1.5f},    {"+2", 2.0f},        {"1.5e0", 1.5f},      {"2E2", 200.0f},
        {"1e-1x", 0.1f},    {"4.5em", 4.5f},     {"1e", 1.0f},         {"1e+", 1.0f},
        {"3.4e38", 3.4e38f},
        {"", std::nullopt},  {".", std::nullopt},  {"-.", std::nullopt}, {"e5", std::nullopt},
        {"wide", std::nullopt}, {"nan", std::nullopt}, {"NAN(1)", std::nullopt}, {"inf", std::nullopt},
        {"-Infinity", std::nullopt}, {"0x1p3", std::nullopt}, {"-0X8", std::nullopt}, {"1e39", std::nullopt},
        {"-1e39", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFraction(c.text), c.value) << '"' << c.text << '"';
}

TEST(ValueConversions, Boolean) {
    EXPECT_EQ(ParseBoolean("true"), true);
    EXPECT_EQ(ParseBoolean("false"), false);
    // Neither case nor surrounding white space is forgiven.
    for (const char* text : {"True", "FALSE", " true", "true ", "1", ""}) EXPECT_EQ(ParseBoolean(text), std::nullopt);
}

}  // namespace
