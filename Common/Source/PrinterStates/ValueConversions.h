// The number and boolean forms of the configuration files' attribute values
// and texts. Each reads a number at the start of the text (after white
// space) and ignores whatever follows it; none depends on the C locale.
#pragma once

#include <optional>
#include <string_view>

// An integer in C notation: sign, then decimal, 0x/0X hexadecimal or
// leading-0 octal. Valid when at least one character converts; values
// beyond the int range become the nearest int limit.
std::optional<int> ParseCInteger(std::string_view text);

// A decimal integer: sign and decimal digits only. A value beyond the int
// range is not valid.
std::optional<int> ParseDecimalInteger(std::string_view text);

// A decimal floating-point number: sign, digits with an optional fraction,
// optional exponent. Names such as nan or inf, hexadecimal forms and values
// beyond the float range are not valid.
std::optional<float> ParseFraction(std::string_view text);

// Exactly "true" or "false".
std::optional<bool> ParseBoolean(std::string_view text);
