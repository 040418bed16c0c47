/*
 * Tests HtmlHelpW against a help file written under a scoped machine root. A file that exists,
 * named by its full path, opens and is recorded with its owner, command and data. Bare, relative,
 * missing, directory and null names, and HH_CLOSE_ALL, return null and are recorded as not opened.
 * Each test starts and ends with an empty record.
 */
#include "Platform/shell/HtmlHelp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"

namespace {

class HtmlHelp : public ::testing::Test {
protected:
    // Clearing first keeps requests from earlier tests out of the counts; the help file is written
    // at the host path that MapWindowsPath gives for its Windows path.
    void SetUp() override {
        ClearRecordedHtmlHelpRequests();
        auto host = *MapWindowsPath(u"C:\\Program Files\\Varnel\\QRNH_Enu.chm");
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host) << "<html></html>";
    }
    void TearDown() override { ClearRecordedHtmlHelpRequests(); }
    // Members are built before SetUp runs, so the root exists when SetUp maps and writes the help
    // file.
    ScopedMachineRoot m_root;
};

TEST_F(HtmlHelp, AnExistingFileOpensAndIsRecorded) {
    HWND owner = reinterpret_cast<HWND>(0x1234);
    HWND help = HtmlHelpW(owner, u"C:\\Program Files\\Varnel\\QRNH_Enu.chm", HH_DISPLAY_TOC, 0);
    EXPECT_NE(help, nullptr);
    // The same file in lower case, with forward slashes and a topic after "::", is expected to
    // open as well, because only the part before "::" is checked.
    HWND again = HtmlHelpW(nullptr, u"c:/program files/varnel/qrnh_enu.chm::/colour.htm", HH_DISPLAY_TOPIC, 7);
    EXPECT_NE(again, nullptr);
    // Each opened request gets its own handle.
    EXPECT_NE(again, help);
    auto requests = RecordedHtmlHelpRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].caller, owner);
    // The name is recorded exactly as it was passed.
    EXPECT_EQ(requests[0].file, u"C:\\Program Files\\Varnel\\QRNH_Enu.chm");
    EXPECT_EQ(requests[0].command, HH_DISPLAY_TOC);
    EXPECT_TRUE(requests[0].opened);
    EXPECT_EQ(requests[1].data, 7u);
    EXPECT_TRUE(requests[1].opened);
}

TEST_F(HtmlHelp, MissingFilesAndBareNamesDoNotOpen) {
    // A help file of that name in the current folder is never found by its name alone.
    SetCurrentWindowsDirectory(u"C:\\Program Files\\Varnel");
    // The five names are a bare name, a relative name, a file that is not there, a folder, and
    // null.
    for (LPCWSTR file : {u"QRNH_Enu.chm", u".\\QRNH_Enu.chm", u"C:\\Program Files\\Varnel\\QRNH_Deu.chm",
                         u"C:\\Program Files\\Varnel", static_cast<LPCWSTR>(nullptr)})
        EXPECT_EQ(HtmlHelpW(nullptr, file, HH_DISPLAY_TOC, 0), nullptr);
    EXPECT_EQ(HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
    auto requests = RecordedHtmlHelpRequests();
    // The five names above plus the HH_CLOSE_ALL call make six.
    ASSERT_EQ(requests.size(), 6u);
    for (const auto& r : requests) EXPECT_FALSE(r.opened);
    EXPECT_EQ(requests[0].file, u"QRNH_Enu.chm");
    EXPECT_EQ(requests[5].command, HH_CLOSE_ALL);
}

}  // namespace
