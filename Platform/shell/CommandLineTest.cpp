#include "Platform/shell/CommandLine.h"

#include <gtest/gtest.h>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"

namespace {

struct SplitCase {
    std::u16string line;
    std::vector<std::u16string> args;
};

const SplitCase kSplitCases[] = {
    {u"prog", {u"prog"}},
    {u"\"C:\\Program Files\\Varnel\\QRNTPA.exe\" \"Varnel Photo Printer 770\"",
     {u"C:\\Program Files\\Varnel\\QRNTPA.exe", u"Varnel Photo Printer 770"}},
    // Blanks and tabs separate; runs of them count once.
    {u"p  a\tb \t c  ", {u"p", u"a", u"b", u"c"}},
    // The program name takes no escapes: its backslashes stay, a quote closes it.
    {u"\"C:\\dir\\\" x", {u"C:\\dir\\", u"x"}},
    {u"\"a b\"c d", {u"a b", u"c", u"d"}},
    // Quotes group anywhere inside an argument.
    {u"p a\" b \"c", {u"p", u"a b c"}},
    {u"p \"\"", {u"p", u""}},
    // Backslashes count only before a quote: 2n give n and the quote groups,
    // 2n + 1 give n and a literal quote.
    {u"p a\\\\b", {u"p", u"a\\\\b"}},
    {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
    {u"p a\\\"b", {u"p", u"a\"b"}},
    {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
    // Two quotes inside a quoted part give one.
    {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
    // An unclosed quote runs to the end.
    {u"p \"a b", {u"p", u"a b"}},
    {u"", {u""}},
    {u" lead", {u"", u"lead"}},
};

TEST(CommandLine, SplitsByTheWindowsRules) {
    for (const auto& c : kSplitCases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << std::string(c.line.begin(), c.line.end());
}

TEST(CommandLine, JoinedArgumentsSplitBackUnchanged) {
    const std::vector<std::vector<std::u16string>> cases = {
        {u"C:\\Program Files\\x.exe", u"Varnel Photo Printer 770"},
        {u"p", u"", u"a\"b", u"tail\\", u"mid\\\"q", u"two words\\", u"\\\\server\\share"},
        {u"p", u"\t", u"\"\"", u"a\\\\\"b"},
    };
    for (const auto& args : cases) EXPECT_EQ(SplitCommandLine(JoinCommandLine(args)), args);
    EXPECT_EQ(QuoteArgument(u"plain"), u"plain");
    EXPECT_EQ(QuoteArgument(u"a b\\"), u"\"a b\\\\\"");
    EXPECT_EQ(QuoteProgramName(u"C:\\A B\\x.exe"), u"\"C:\\A B\\x.exe\"");
}

TEST(CommandLine, ToArgvGivesOneFreeableBlock) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(u"\"C:\\a b\\p.exe\" \"Varnel Photo Printer 770\" x", &count);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::u16string(argv[0]), u"C:\\a b\\p.exe");
    EXPECT_EQ(std::u16string(argv[1]), u"Varnel Photo Printer 770");
    EXPECT_EQ(std::u16string(argv[2]), u"x");
    EXPECT_EQ(argv[3], nullptr);
    EXPECT_EQ(LocalFree(argv), nullptr);

    // An empty line names this program.
    argv = CommandLineToArgvW(u"", &count);
    ASSERT_NE(argv, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_NE(std::u16string(argv[0]).find(u"platform_shell_test"), std::u16string::npos);
    LocalFree(argv);

    SetLastError(0);
    EXPECT_EQ(CommandLineToArgvW(u"p", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CommandLine, ThisProcessLineSplitsIntoItsArgv) {
    const auto args = SplitCommandLine(GetCommandLineW());
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args[0].find(u"platform_shell_test"), std::u16string::npos);
    EXPECT_EQ(GetCommandLineW(), GetCommandLineW());  // one text for the process
}

}  // namespace
