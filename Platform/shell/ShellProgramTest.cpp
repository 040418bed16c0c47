// ShellExecuteW starting programs of the machine.
#include "Platform/shell/ShellExecute.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>

#include <filesystem>
#include <fstream>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"

namespace {

// Each test gets its own machine root with two files. One is a copy of the SHELL_TEST_CHILD
// program under Program Files. The other is Photos\script.exe, a shell script that only has an
// ".exe" name.
class ShellProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRecordedShellExecuteRequests();
        // The optional is dereferenced without a check; the test expects this path to map under
        // the root.
        const auto host = *MapWindowsPath(u"C:\\Program Files\\Varnel\\child.exe");
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(SHELL_TEST_CHILD, host);
        std::filesystem::create_directories(m_root.drive() / "Photos");
        const auto script = m_root.drive() / "Photos" / "script.exe";
        // The script passes both the name check and the file check in StartShellProgram. The table
        // below expects CreateProcessW to refuse it with ERROR_BAD_EXE_FORMAT.
        std::ofstream(script) << "#!/bin/sh\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    void TearDown() override { ClearRecordedShellExecuteRequests(); }

    static INT_PTR Result(HINSTANCE h) { return reinterpret_cast<INT_PTR>(h); }
    // The report the child wrote, once it has ended: it is this process's
    // child, so it is waited for here.
    std::vector<std::string> ReportOf(DWORD processId) {
        int status = 0;
        const pid_t rc = waitpid(static_cast<pid_t>(processId), &status, 0);
        // ShellExecuteW closes its process handle at once, which reaps a
        // child that has ended by then: there is nothing left to wait for.
        EXPECT_TRUE(rc == static_cast<pid_t>(processId) || (rc < 0 && errno == ECHILD)) << rc;
        // The report is read only after the wait above, so the child has finished writing it.
        std::ifstream in(m_root.drive() / "report.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    ScopedMachineRoot m_root;
};

TEST_F(ShellProgram, AProgramStartsWithItsParametersInItsFolder) {
    HINSTANCE h = ShellExecuteW(nullptr, u"open", u"C:\\Program Files\\Varnel\\child.exe",
                                u"report \"Varnel Photo Printer 770\"", u"C:\\Photos", SW_SHOW);
    ASSERT_GT(Result(h), 32);
    const auto requests = RecordedShellExecuteRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].opened);
    ASSERT_NE(requests[0].processId, 0u);
    EXPECT_EQ(requests[0].parameters, u"report \"Varnel Photo Printer 770\"");
    const auto lines = ReportOf(requests[0].processId);
    ASSERT_GE(lines.size(), 5u);
    // The child's first argument is the Windows path; the quotes added by QuoteProgramName are
    // gone.
    EXPECT_EQ(lines[0], "arg=C:\\Program Files\\Varnel\\child.exe");
    EXPECT_EQ(lines[1], "arg=report");
    EXPECT_EQ(lines[2], "arg=Varnel Photo Printer 770");
    // The working folder is the host path mapped from "C:\\Photos", not the program's own folder.
    EXPECT_EQ(lines[4], "cwd=" + (m_root.drive() / "Photos").string());
}

TEST_F(ShellProgram, ARelativeNameIsTakenInTheDirectoryOnly) {
    // The verb is null and the name is relative, so ProgramPath joins it to the directory with a
    // backslash; the first argument shows that joined path.
    ASSERT_GT(Result(ShellExecuteW(nullptr, nullptr, u"child.exe", u"report", u"C:\\Program Files\\Varnel", SW_SHOW)),
              32);
    const auto requests = RecordedShellExecuteRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(ReportOf(requests[0].processId).at(0), "arg=C:\\Program Files\\Varnel\\child.exe");
}

TEST_F(ShellProgram, WhatIsNoProgramOfTheMachineStartsNothing) {
    // Each row gives the call's verb, file and directory, then the result and last error it should
    // give.
    const struct {
        LPCWSTR verb;
        LPCWSTR file;
        LPCWSTR directory;
        INT_PTR result;
        DWORD error;
    } cases[] = {
        // A bare name is never looked for.
        {nullptr, u"child.exe", nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {nullptr, u"C:\\Program Files\\Varnel\\missing.exe", nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {u"print", u"C:\\Program Files\\Varnel\\child.exe", nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {nullptr, u"C:\\Photos", nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        // There, but not a program image.
        {nullptr, u"C:\\Photos\\script.exe", nullptr, 11, ERROR_BAD_EXE_FORMAT},
        {nullptr, u"C:\\Program Files\\Varnel\\child.exe", u"C:\\Missing Folder", 3, ERROR_DIRECTORY},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(Result(ShellExecuteW(nullptr, c.verb, c.file, nullptr, c.directory, SW_SHOW)), c.result);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The refused requests are still recorded, each with opened false and no process id.
    for (const auto& r : RecordedShellExecuteRequests()) {
        EXPECT_FALSE(r.opened);
        EXPECT_EQ(r.processId, 0u);
    }
}

}  // namespace
