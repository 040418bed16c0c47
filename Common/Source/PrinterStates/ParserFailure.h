// Raising a configuration-file failure and reading the attributes that the
// states check.
#pragma once

#include <string>
#include <string_view>

#include "Common/Headers/ParserException.h"
#include "Common/Headers/ParserState.h"

// Every failure of the configuration files' states is reported under this
// file name and the code of ParserException.
inline constexpr const char* kParserFailureFile = "PrinterStates";

[[noreturn]] inline void ThrowParserFailure(std::string message, int line) {
    throw Tessary::ParserException(std::move(message), kParserFailureFile, line);
}

// The attribute's value, or null when the start tag lacks it.
inline const std::string* FindAttribute(const AttributeMap& attributes, std::string_view name) {
    const auto it = attributes.find(std::string(name));
    return it == attributes.end() ? nullptr : &it->second;
}
