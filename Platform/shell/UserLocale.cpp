// The simulated user's locale.
#include "Platform/shell/UserLocale.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace {

// Fallback locale, used when QRN_USER_LCID is unset or empty, does not parse, is zero, or does not
// fit in 32 bits.
constexpr LCID kDefaultLcid = 0x0409;

// Zero means no override is set. Being atomic, a value stored by SetUserDefaultLCID on one thread
// is seen by readers on others.
std::atomic<LCID> g_override{0};

// Reads the variable on every call instead of caching it, so a change to the environment takes
// effect at once.
LCID FromEnvironment() {
    const char* value = std::getenv("QRN_USER_LCID");
    if (!value || !*value) return kDefaultLcid;
    std::string_view text(value);
    int base = 10;
    // Hex needs the prefix and at least one digit after it. "0x" alone stays base 10 and fails at
    // 'x'. "040c" is read as decimal and fails at 'c'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t v = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return kDefaultLcid;
        v = v * base + digit;
        // Checked after each digit, so the 64-bit value stays small: at most 0xFFFFFFFF * 16 + 15.
        if (v > 0xFFFFFFFFu) return kDefaultLcid;
    }
    return v == 0 ? kDefaultLcid : static_cast<LCID>(v);
}

}  // namespace

LCID WINAPI GetUserDefaultLCID() {
    const LCID set = g_override.load();
    // A nonzero override wins over the environment.
    return set ? set : FromEnvironment();
}

LANGID WINAPI GetUserDefaultLangID() { return LANGIDFROMLCID(GetUserDefaultLCID()); }

LANGID WINAPI GetUserDefaultUILanguage() { return GetUserDefaultLangID(); }

void SetUserDefaultLCID(LCID lcid) { g_override.store(lcid); }
