#include "Platform/shell/ShellExecute.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"

namespace {

class ShellExecute : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRecordedShellExecuteRequests();
        const auto host = *MapWindowsPath(u"C:\\Program Files\\Varnel\\child.exe");
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(SHELL_TEST_CHILD, host);
        std::filesystem::create_directories(m_root.drive() / "Photos");
        std::ofstream(m_root.drive() / "Photos" / "a.jpg") << "jpeg";
    }
    void TearDown() override { ClearRecordedShellExecuteRequests(); }

    static INT_PTR Result(HINSTANCE h) { return reinterpret_cast<INT_PTR>(h); }
    ScopedMachineRoot m_root;
};

TEST_F(ShellExecute, AProgramStartsWithItsParametersInItsFolder) {
    HINSTANCE h = ShellExecuteW(nullptr, u"open", u"C:\\Program Files\\Varnel\\child.exe",
                                u"report \"Varnel Photo Printer 770\"", u"C:\\Photos", SW_SHOW);
    ASSERT_GT(Result(h), 32);
    const auto requests = RecordedShellExecuteRequests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_NE(requests[0].processId, 0u);
    EXPECT_EQ(requests[0].parameters, u"report \"Varnel Photo Printer 770\"");
    EXPECT_EQ(requests[0].showCommand, SW_SHOW);
    // The caller has no handle; the child is this process's, so wait for it here.
    int status = 0;
    ASSERT_EQ(waitpid(static_cast<pid_t>(requests[0].processId), &status, 0), static_cast<pid_t>(requests[0].processId));
    std::ifstream in(m_root.drive() / "report.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "arg=C:\\Program Files\\Varnel\\child.exe");
    EXPECT_EQ(lines[1], "arg=report");
    EXPECT_EQ(lines[2], "arg=Varnel Photo Printer 770");
    EXPECT_EQ(lines[4], "cwd=" + (m_root.drive() / "Photos").string());
}

TEST_F(ShellExecute, RequestsWithoutAProgramAreRecorded) {
    const struct {
        LPCWSTR verb;
        LPCWSTR file;
        LPCWSTR directory;
        INT_PTR result;
    } cases[] = {
        {u"open", u"http://www.example.com/supplies?unit=1", nullptr, 42},
        {nullptr, u"mailto:help@example.com", nullptr, 42},
        {nullptr, u"C:\\Photos", nullptr, 42},
        {u"explore", u"C:\\Photos", nullptr, 42},
        {nullptr, u"a.jpg", u"C:\\Photos", 42},
        {u"print", u"C:\\Program Files\\Varnel\\child.exe", nullptr, SE_ERR_NOASSOC},
        {nullptr, u"C:\\Photos\\missing.jpg", nullptr, SE_ERR_FNF},
        {nullptr, u"C:\\Nowhere\\x.exe", nullptr, SE_ERR_PNF},
        // A bare program name is not searched for.
        {nullptr, u"child.exe", nullptr, SE_ERR_FNF},
        {nullptr, u"", nullptr, SE_ERR_FNF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Result(ShellExecuteW(nullptr, c.verb, c.file, nullptr, c.directory, SW_SHOWNORMAL)), c.result)
            << std::string(c.file, c.file + std::char_traits<char16_t>::length(c.file));
    }
    const auto requests = RecordedShellExecuteRequests();
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests[0].file, u"http://www.example.com/supplies?unit=1");
    EXPECT_EQ(requests[0].operation, u"open");
    for (const auto& r : requests) EXPECT_EQ(r.processId, 0u);
    EXPECT_EQ(requests[6].result, SE_ERR_FNF);
    ClearRecordedShellExecuteRequests();
    EXPECT_TRUE(RecordedShellExecuteRequests().empty());
}

}  // namespace
