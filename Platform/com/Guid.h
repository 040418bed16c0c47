// GUIDs: the 16-byte ids of COM classes and interfaces, comparable, and
// writable as constants from their registry form at compile time.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
    friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

namespace guid_detail {

// Only reached for malformed text; in a constant expression the call to a
// non-constexpr function makes the compiler reject the constant.
void MalformedGuid();

constexpr unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    MalformedGuid();
    return 0;
}

constexpr uint64_t Hex(std::string_view text, size_t at, size_t digits) {
    uint64_t value = 0;
    for (size_t i = 0; i < digits; ++i) value = value << 4 | HexValue(text[at + i]);
    return value;
}

}  // namespace guid_detail

// "ABCE80D7-9F46-11D1-882A-00C04FB961EC", with or without the braces.
// consteval, so a malformed constant is a compile error, never a wrong id.
consteval GUID MakeGuid(std::string_view text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') guid_detail::MalformedGuid();
        text = text.substr(1, 36);
    }
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        guid_detail::MalformedGuid();
    }
    using guid_detail::Hex;
    GUID g{static_cast<uint32_t>(Hex(text, 0, 8)), static_cast<uint16_t>(Hex(text, 9, 4)),
           static_cast<uint16_t>(Hex(text, 14, 4)), {}};
    g.Data4[0] = static_cast<uint8_t>(Hex(text, 19, 2));
    g.Data4[1] = static_cast<uint8_t>(Hex(text, 21, 2));
    for (size_t i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(Hex(text, 24 + 2 * i, 2));
    return g;
}

// The registry form, upper case with braces: "{ABCE80D7-9F46-11D1-882A-00C04FB961EC}".
std::string GuidToString(REFGUID guid);
