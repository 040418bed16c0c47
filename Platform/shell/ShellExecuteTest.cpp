/*
 * Tests the web-address half of ShellExecuteW. The first test calls it once for each row of kCases
 * and checks the result code and last error, then checks that every call was recorded in call
 * order. The second test puts a script named xdg-open first on PATH and turns the opener switch
 * on. It then checks that the script received the address as exactly one untouched argument. Each
 * test starts and ends with an empty record and the switch unset, so the tests do not depend on
 * each other's order.
 */
#include "Platform/shell/ShellExecute.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Platform/base/LastError.h"

namespace {

// TearDown also unsets QRN_OPEN_URLS, so a test that turned the opener on cannot make later tests
// start a real xdg-open.
class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override { ClearRecordedShellExecuteRequests(); }
    void TearDown() override {
        ClearRecordedShellExecuteRequests();
        unsetenv("QRN_OPEN_URLS");
    }
};

INT_PTR Code(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result); }

// One call and its expected outcome; a null member is passed to ShellExecuteW as a null pointer.
struct Case {
    const char16_t* verb;
    const char16_t* file;
    const char16_t* parameters;
    bool opened;
};

// Rows are in call order, because the recorded requests are compared to kCases by index.
const Case kCases[] = {
    {u"open", u"http://supplies.example/sna/PrinterSeg.aspx?LC=0x00000409&ST=A1&MD=770&CRU=05", nullptr, true},
    {nullptr, u"https://support.example", nullptr, true},
    {u"OPEN", u"HTTP://support.example/", nullptr, true},
    {u"open", u"http://", nullptr, false},                       // no host at all
    {u"open", u"http://a b.example/", nullptr, false},           // a blank
    {u"open", u"http://a.example/\r\nx", nullptr, false},        // control characters
    {u"open", u"http://a.example/\u00e9", nullptr, false},       // not ASCII
    {u"open", u"ftp://a.example/", nullptr, false},              // not a web address
    {u"open", u"C:\\WINDOWS\\notepad.exe", nullptr, false},      // a program
    {u"open", u"http://a.example/", u"--new-window", false},     // parameters
    {u"print", u"http://a.example/", nullptr, false},            // another verb
    {u"open", nullptr, nullptr, false},
};

TEST_F(ShellExecuteTest, OpensWebAddressesOnlyAndRecordsEveryRequest) {
    HWND owner = reinterpret_cast<HWND>(0x1230);
    for (const auto& c : kCases) {
        // Clearing the last error first means a value left over from an earlier call cannot make
        // the ERROR_NO_ASSOCIATION check pass.
        SetLastError(0);
        const INT_PTR result = Code(ShellExecuteW(owner, c.verb, c.file, c.parameters, nullptr, SW_SHOWNORMAL));
        if (c.opened) {
            EXPECT_GT(result, 32);
        } else {
            EXPECT_EQ(result, SE_ERR_NOASSOC);
            EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
        }
    }
    const auto recorded = RecordedShellExecuteRequests();
    // Rejected requests are recorded as well, so the count equals the number of rows and not only
    // the opened ones.
    ASSERT_EQ(recorded.size(), std::size(kCases));
    for (size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(recorded[i].opened, kCases[i].opened) << i;
        EXPECT_EQ(recorded[i].owner, owner);
        EXPECT_EQ(recorded[i].showCommand, SW_SHOWNORMAL);
        // The last row passes a null file, which is expected to be recorded as an empty string.
        EXPECT_EQ(recorded[i].file, kCases[i].file ? std::u16string(kCases[i].file) : std::u16string());
    }
    ClearRecordedShellExecuteRequests();
    EXPECT_TRUE(RecordedShellExecuteRequests().empty());
}

// The desktop's opener gets the address as one argument, verbatim: nothing
// in it is read by a shell. A stand-in opener on the PATH writes what it got.
TEST_F(ShellExecuteTest, TheDesktopOpenerGetsTheAddressAsOneArgument) {
    // The folder name includes the process id, so two test runs at the same time do not share a
    // script or an output file.
    const auto folder = std::filesystem::temp_directory_path() / ("qrn-opener-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto got = folder / "got";
    const auto marker = folder / "marker";
    {
        std::ofstream script(folder / "xdg-open");
        // The script writes its argument count, a '|', and its first argument into the got file,
        // so a split or rewritten address shows up in the comparison.
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << got.string() << "'\n";
    }
    // The script must be executable, or posix_spawnp cannot run it.
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    // Prepending the folder makes posix_spawnp find this script before any system xdg-open,
    // because the child inherits environ.
    setenv("PATH", (folder.string() + ":" + savedPath).c_str(), 1);

    // Without the switch nothing is started.
    const std::u16string quiet = u"http://a.example/first";
    // With the switch unset, the call still succeeds and the desktop is still told. No program
    // runs, so the got file is never created.
    EXPECT_GT(Code(ShellExecuteW(nullptr, u"open", quiet.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
    EXPECT_FALSE(std::filesystem::exists(got));

    setenv("QRN_OPEN_URLS", "1", 1);
    // The address holds a command substitution, backquotes and a ';'. If a shell ever read it, the
    // marker file would be created or the argument would be split, and the checks below would
    // fail.
    const std::string address = "http://a.example/?x=$(touch${IFS}" + marker.string() + ")&y=`id`;z";
    // Each byte becomes one UTF-16 unit; this reproduces the text as long as it is ASCII.
    const std::u16string wide(address.begin(), address.end());
    EXPECT_GT(Code(ShellExecuteW(nullptr, u"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
    // PATH is restored before any checks run. RunDesktopOpener has already waited for the script,
    // so the got file is complete.
    setenv("PATH", savedPath.c_str(), 1);

    std::ifstream in(got);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // "1|" means the script saw exactly one argument, and it was the address unchanged.
    EXPECT_EQ(text, "1|" + address);
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::filesystem::remove_all(folder);
}

}  // namespace
