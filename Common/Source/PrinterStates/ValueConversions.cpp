// Attribute value and text conversions, written out by hand: the C
// runtime's forms depend on the locale, stop clamping at long (64 bits
// here), and accept nan, inf and hexadecimal floats as numbers.
#include "Common/Source/PrinterStates/ValueConversions.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace {

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

size_t SkipSpace(std::string_view text, size_t at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    return at;
}

bool At(std::string_view text, size_t at, char c) { return at < text.size() && text[at] == c; }

// One past the int range in magnitude: enough to tell every overflow.
constexpr uint64_t kBeyond = uint64_t(std::numeric_limits<int>::max()) + 2;

}  // namespace

std::optional<int> ParseCInteger(std::string_view text) {
    size_t at = SkipSpace(text, 0);
    bool negative = false;
    if (At(text, at, '+') || At(text, at, '-')) negative = text[at++] == '-';
    int base = 10;
    if (At(text, at, '0')) {
        // "0x" counts as hexadecimal only when a digit follows; otherwise the
        // 0 alone is the number.
        if ((At(text, at + 1, 'x') || At(text, at + 1, 'X')) && at + 2 < text.size() && DigitValue(text[at + 2]) < 16) {
            base = 16;
            at += 2;
        } else {
            base = 8;
        }
    }
    const size_t first = at;
    uint64_t magnitude = 0;
    while (at < text.size() && DigitValue(text[at]) < base) {
        magnitude = std::min(magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(text[at])),
                             kBeyond);
        ++at;
    }
    if (at == first) return std::nullopt;
    if (negative) {
        const uint64_t limit = uint64_t(std::numeric_limits<int>::max()) + 1;
        return magnitude >= limit ? std::numeric_limits<int>::min() : -static_cast<int>(magnitude);
    }
    return magnitude > uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                   : static_cast<int>(magnitude);
}

std::optional<int> ParseDecimalInteger(std::string_view text) {
    size_t at = SkipSpace(text, 0);
    bool negative = false;
    if (At(text, at, '+') || At(text, at, '-')) negative = text[at++] == '-';
    const size_t first = at;
    uint64_t magnitude = 0;
    while (at < text.size() && IsDigit(text[at])) {
        magnitude = std::min(magnitude * 10 + static_cast<uint64_t>(text[at] - '0'), kBeyond);
        ++at;
    }
    if (at == first) return std::nullopt;
    const uint64_t limit = uint64_t(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    if (magnitude > limit) return std::nullopt;
    if (negative) return magnitude == limit ? std::numeric_limits<int>::min() : -static_cast<int>(magnitude);
    return static_cast<int>(magnitude);
}

std::optional<float> ParseFraction(std::string_view text) {
    size_t at = SkipSpace(text, 0);
    const bool negative = At(text, at, '-');
    if (At(text, at, '+') || negative) ++at;
    // A hexadecimal float is not a decimal number, and reading just its
    // leading 0 would turn a size into 0.
    if (At(text, at, '0') && (At(text, at + 1, 'x') || At(text, at + 1, 'X'))) return std::nullopt;
    const size_t start = at;
    size_t digits = 0;
    while (at < text.size() && IsDigit(text[at])) ++at, ++digits;
    if (At(text, at, '.')) {
        ++at;
        while (at < text.size() && IsDigit(text[at])) ++at, ++digits;
    }
    if (digits == 0) return std::nullopt;
    // An exponent counts only with digits after it: "4.5em" is 4.5.
    if (At(text, at, 'e') || At(text, at, 'E')) {
        size_t exponent = at + 1;
        if (At(text, exponent, '+') || At(text, exponent, '-')) ++exponent;
        if (exponent < text.size() && IsDigit(text[exponent])) {
            at = exponent;
            while (at < text.size() && IsDigit(text[at])) ++at;
        }
    }
    float value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + at, value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + at || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::optional<bool> ParseBoolean(std::string_view text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}
