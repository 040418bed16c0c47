/*
 * Checks how the user's locale is resolved: how QRN_USER_LCID is parsed, that it falls back to US
 * English, that an override takes precedence, and that the language is the low word.
 */
#include "Platform/shell/UserLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sets or unsets the variable for one scope. The destructor always unsets it, so no case leaks
// into the next case or into later tests.
struct EnvironmentLcid {
    explicit EnvironmentLcid(const char* value) {
        if (value) setenv("QRN_USER_LCID", value, 1);
        else unsetenv("QRN_USER_LCID");
    }
    ~EnvironmentLcid() { unsetenv("QRN_USER_LCID"); }
};

TEST(UserLocale, FromTheEnvironmentElseUsEnglish) {
    // Clears an override left by another test, so the environment is actually read.
    SetUserDefaultLCID(0);
    struct Case {
        const char* value;
        LCID lcid;
    };
    // "1031" is decimal for 0x0407. "0x1FFFFFFFF" needs 33 bits, so it falls back.
    const Case cases[] = {
        {nullptr, 0x0409}, {"", 0x0409},       {"0x040C", 0x040C}, {"0X100c", 0x100C}, {"1031", 0x0407},
        {"040c", 0x0409},  {"0x", 0x0409},     {"0xZZ", 0x0409},   {"0", 0x0409},      {"0x1FFFFFFFF", 0x0409},
    };
    for (const auto& c : cases) {
        EnvironmentLcid env(c.value);
        EXPECT_EQ(GetUserDefaultLCID(), c.lcid) << (c.value ? c.value : "(unset)");
    }
}

TEST(UserLocale, OverrideWinsAndLanguageIsTheLowWord) {
    EnvironmentLcid env("0x0407");
    // The high word 0x0001 is dropped by LANGIDFROMLCID, leaving 0x100C.
    SetUserDefaultLCID(0x0001100C);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0001100Cu);
    EXPECT_EQ(GetUserDefaultLangID(), 0x100C);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x100C);
    // Zero clears the override, so the environment's 0x0407 applies again.
    SetUserDefaultLCID(0);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
}

}  // namespace
