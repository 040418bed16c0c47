// Keys by name.
#include "Machine/desktop/KeyNames.h"

#include <cctype>
#include <charconv>
#include <string>

namespace {

struct NamedKey {
    std::string_view name;
    WORD key;
};

constexpr NamedKey kNamedKeys[] = {
    {"backspace", 0x08}, {"tab", 0x09},      {"enter", 0x0D},    {"escape", 0x1B}, {"space", 0x20},
    {"pageup", 0x21},    {"pagedown", 0x22}, {"end", 0x23},      {"home", 0x24},   {"left", 0x25},
    {"up", 0x26},        {"right", 0x27},    {"down", 0x28},     {"delete", 0x2E},
};
constexpr WORD kF1 = 0x70;

}  // namespace

// Lowercases the word, then tries in turn the named keys, a single letter or digit, F1 to F24, and
// finally a number; the first match wins.
std::optional<WORD> ParseVirtualKey(std::string_view word) {
    std::string lower(word);
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& named : kNamedKeys)
        if (lower == named.name) return named.key;
    // A letter or a digit is its own key code.
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        return static_cast<WORD>(std::toupper(static_cast<unsigned char>(lower[0])));
    // Written by each number() call; a true result means it holds the parsed value.
    unsigned value = 0;
    const auto number = [&](std::string_view digits, int base) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        // Empty digits, a sign or any trailing character fail the parse.
        return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
    };
    // For example, "f12" gives value 12 and key 0x70 + 11 = 0x7B; "f25" is out of range and falls
    // through to the numeric parse, which rejects it.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' && number(std::string_view(lower).substr(1), 10) &&
        value >= 1 && value <= 24)
        return static_cast<WORD>(kF1 + value - 1);
    const bool hex = lower.rfind("0x", 0) == 0;
    // A bare "0x" leaves no digits and fails; a code must lie between 1 and 254.
    if (number(hex ? std::string_view(lower).substr(2) : std::string_view(lower), hex ? 16 : 10) && value > 0 &&
        value < 0xFF)
        return static_cast<WORD>(value);
    return std::nullopt;
}
