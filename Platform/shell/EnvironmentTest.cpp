// Environment strings: the machine's variables by their Windows paths, the
// process's for other names, and Windows' rules for names that are not set.
#include "Platform/shell/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Environment, ExpandsTheMachinesVariablesAndLeavesTheRestAsWritten) {
    ::setenv("QRN_ENV_TEST", "value", 1);
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case kCases[] = {
        {u"%systemroot%\\system32", u"C:\\WINDOWS\\system32"},
        {u"%ProgramFiles%\\Jasc\\", u"C:\\Program Files\\Jasc\\"},
        {u"%PROGRAMFILES%", u"C:\\Program Files"},
        {u"x%QRN_ENV_TEST%y", u"xvaluey"},
        {u"%NOT_SET_HERE%\\a", u"%NOT_SET_HERE%\\a"},
        // An unknown name's closing % may open the next name.
        {u"%NOT_SET%windir%", u"%NOT_SETC:\\WINDOWS"},
        {u"100%", u"100%"},
        {u"%%", u"%%"},
        {u"", u""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.in, c.in + std::char_traits<char16_t>::length(c.in)));
        WCHAR buffer[260] = {};
        const DWORD needed = ExpandEnvironmentStringsW(c.in, buffer, 260);
        EXPECT_EQ(std::u16string(buffer), c.out);
        EXPECT_EQ(needed, std::char_traits<char16_t>::length(c.out) + 1);
    }
    ::unsetenv("QRN_ENV_TEST");
}

TEST(Environment, ABufferTooSmallGetsNothingAndLearnsTheSize) {
    WCHAR buffer[8] = {u'k', 0};
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%", buffer, 8), 11u);
    EXPECT_EQ(std::u16string(buffer), u"k");
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%", buffer, 0), 11u);
    EXPECT_EQ(ExpandEnvironmentStringsW(nullptr, buffer, 8), 0u);
}
