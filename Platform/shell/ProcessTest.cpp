/*
 * Tests CreateProcessW and the process-handle calls by copying a helper program (SHELL_TEST_CHILD)
 * into a scoped machine under Windows paths and running it with a command that picks its
 * behaviour: report, exit N, abort, segv or wait. ReadReport parses the report.txt at the drive's
 * root that a reporting child leaves: its arguments, and name=value lines. Run wraps start,
 * bounded wait, exit code and close. The fixture undoes the user rights and locale a test sets,
 * since CreateProcessW passes those process-wide values on to the child.
 */
#include "Platform/shell/Process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/sync/Sync.h"

namespace {

// The blank in this path is why every command line here quotes it; RefusedStarts shows the
// unquoted form failing.
constexpr char16_t kChild[] = u"C:\\Program Files\\Test Kit\\child.exe";
// A wait that fails the test instead of hanging it.
constexpr DWORD kWaitMs = 20'000;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets the child at kChild; Work Folder is the current directory the first test
        // gives.
        Install(kChild);
        std::filesystem::create_directories(m_root.drive() / "Work Folder");
    }
    void TearDown() override {
        // These values are process-wide and CreateProcessW hands them to the child, so one test's
        // settings must not reach the next.
        SetStandardUser(false);
        SetUserDefaultLCID(0);
    }

    // Copies the test program into the machine under a Windows path.
    static void Install(std::u16string_view windowsPath, std::filesystem::perms perms = std::filesystem::perms::owner_all) {
        const auto host = *MapWindowsPath(windowsPath);
        std::filesystem::create_directories(host.parent_path());
        // overwrite_existing lets a path that already holds the child be installed again without
        // throwing.
        std::filesystem::copy_file(SHELL_TEST_CHILD, host, std::filesystem::copy_options::overwrite_existing);
        // The permissions decide whether the file may be run: RefusedStarts installs one without
        // the execute bit to get ERROR_ACCESS_DENIED.
        std::filesystem::permissions(host, perms);
    }

    // Starts `line`, waits for the end and answers the exit code.
    static DWORD Run(std::u16string line, LPCWSTR folder = nullptr, LPVOID env = nullptr, DWORD flags = 0) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION pi{};
        // applicationName is null, so the program is the line's first argument; the line is copied
        // into `line` because the call takes a writable string.
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, env, folder, &startup, &pi))
            << GetLastError();
        // A refused start leaves no handle to wait on; the all-ones code then fails whatever
        // comparison the caller makes.
        if (!pi.hProcess) return 0xFFFFFFFF;
        // The bounded wait turns a hung child into a test failure.
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, kWaitMs), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return code;
    }

    // The child's report: its arguments in order, and name=value lines.
    struct Report {
        std::vector<std::string> args;
        std::map<std::string, std::string> values;
    };
    Report ReadReport() {
        Report r;
        std::ifstream in(m_root.drive() / "report.txt");
        for (std::string line; std::getline(in, line);) {
            // Lines starting "arg=" go to args in order; any other line splits at its first '=',
            // so "A=b=c" stores "b=c" under A, and a line without '=' is dropped.
            const size_t eq = line.find('=');
            if (line.compare(0, 4, "arg=") == 0) r.args.push_back(line.substr(4));
            else if (eq != std::string::npos) r.values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return r;
    }

    ScopedMachineRoot m_root;
};

TEST_F(ProcessTest, TheChildGetsItsArgumentsTheMachineAndTheUser) {
    SetStandardUser(true);
    SetUserDefaultLCID(0x040C);
    // The Windows rules split this into the quoted path, report, the quoted phrase as one
    // argument, a\"b as a"b (a backslash before a quote makes it literal), and "" as an empty
    // argument.
    const DWORD code = Run(u"\"C:\\Program Files\\Test Kit\\child.exe\" report \"Varnel Photo Printer 770\" a\\\"b \"\"",
                           u"C:\\Work Folder");
    EXPECT_EQ(code, 0u);
    const Report r = ReadReport();
    const std::vector<std::string> args{"C:\\Program Files\\Test Kit\\child.exe", "report", "Varnel Photo Printer 770",
                                        "a\"b", ""};
    EXPECT_EQ(r.args, args);
    // Its own command line splits into the same arguments.
    EXPECT_EQ(r.values.at("line"),
              "\"C:\\Program Files\\Test Kit\\child.exe\" report \"Varnel Photo Printer 770\" \"a\\\"b\" \"\"");
    // The mapped Work Folder became the child's host working folder.
    EXPECT_EQ(std::filesystem::path(r.values.at("cwd")), m_root.drive() / "Work Folder");
    // The machine root is absolute, so the child's own folder does not move it.
    EXPECT_EQ(std::filesystem::path(r.values.at("QRN_MACHINE_ROOT")), MachineRoot());
    EXPECT_EQ(r.values.at("QRN_USER_RIGHTS"), "standard");
    // The LCID set above, formatted as "0x%04X".
    EXPECT_EQ(r.values.at("QRN_USER_LCID"), "0x040C");
}

TEST_F(ProcessTest, AnEnvironmentBlockIsTheChildsWholeEnvironmentButTheMachine) {
    // Two terminators close the block: the last text's own and the empty text that ends it. Its
    // QRN_MACHINE_ROOT is replaced, as the entry is dropped and this machine's root added.
    const std::u16string block = std::u16string(u"QRN_TEST_VALUE=\u00e9t\u00e9") + u'\0' + u"QRN_MACHINE_ROOT=/elsewhere" +
                                 u'\0' + u'\0';
    EXPECT_EQ(Run(u"\"C:\\Program Files\\Test Kit\\child.exe\" report", nullptr, const_cast<char16_t*>(block.data()),
                  CREATE_UNICODE_ENVIRONMENT),
              0u);
    Report r = ReadReport();
    // The UTF-16 value reaches the child as UTF-8.
    EXPECT_EQ(r.values.at("QRN_TEST_VALUE"), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(std::filesystem::path(r.values.at("QRN_MACHINE_ROOT")), MachineRoot());

    // Without the flag the block is bytes of the default locale.
    const std::string bytes = std::string("QRN_TEST_VALUE=caf\xe9") + '\0' + '\0';
    EXPECT_EQ(Run(u"\"C:\\Program Files\\Test Kit\\child.exe\" report", nullptr, const_cast<char*>(bytes.data())), 0u);
    r = ReadReport();
    EXPECT_EQ(r.values.at("QRN_TEST_VALUE"), "caf\xc3\xa9");
}

TEST_F(ProcessTest, ExitCodesAsWindowsReportsThem) {
    const struct {
        std::u16string args;
        DWORD code;
    } cases[] = {
        {u"exit 0", 0},
        {u"exit 7", 7},
        {u"exit 255", 255},
        {u"abort", 3},
        {u"segv", 0xC0000005},
    };
    // exit 255 keeps the whole status byte; abort and segv end the child by a signal, whose exit
    // code is the one Windows reports for such a crash.
    for (const auto& c : cases)
        EXPECT_EQ(Run(u"\"C:\\Program Files\\Test Kit\\child.exe\" " + c.args), c.code) << Utf16ToUtf8(c.args);
}

TEST_F(ProcessTest, ARunningProcessIsStillActiveUntilTerminated) {
    std::u16string line = u"\"C:\\Program Files\\Test Kit\\child.exe\" wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &pi));
    EXPECT_NE(pi.dwProcessId, 0u);
    EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A zero timeout only polls: WAIT_TIMEOUT while the child runs.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The thread handle is no process handle.
    EXPECT_FALSE(GetExitCodeProcess(pi.hThread, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    ASSERT_TRUE(TerminateProcess(pi.hProcess, 77));
    HANDLE both[] = {pi.hProcess, pi.hThread};
    // Both handles share one child, so both become signalled when it ends.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, kWaitMs), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 77u);
    // An ended process can't be ended again, and keeps its code.
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 77u);
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
}

TEST_F(ProcessTest, ANameWithoutExtensionRunsItsExe) {
    Install(u"C:\\Tools\\child.exe");
    // The last part, "child", has no dot, so ".exe" is added and C:\Tools\child.exe runs with
    // "exit 5".
    EXPECT_EQ(Run(u"C:\\Tools\\child exit 5"), 5u);
    // An application name wins over the line's head, which stays argv[0].
    std::u16string line = u"anything report";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION pi{};
    // Written in other case, the application name still finds the installed file and is the
    // program run, while "anything" stays argv[0].
    ASSERT_TRUE(CreateProcessW(u"c:\\tools\\CHILD.EXE", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &pi));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, kWaitMs), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(ReadReport().args.at(0), "anything");
}

TEST_F(ProcessTest, RefusedStarts) {
    Install(u"C:\\Tools\\locked.exe", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // This file may be run but starts with "#!", not the ELF magic, so it is refused with
    // ERROR_BAD_EXE_FORMAT.
    const auto script = *MapWindowsPath(u"C:\\Tools\\script.exe");
    std::ofstream(script) << "#!/bin/sh\necho hi\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // A folder named like a program is no regular file: ERROR_ACCESS_DENIED.
    std::filesystem::create_directories(*MapWindowsPath(u"C:\\Tools\\folder.exe"));

    // Traces: "child.exe" has no backslash, slash or colon and is refused at once; the unquoted
    // Program Files line names "C:\Program", which becomes "C:\Program.exe", a missing file in a
    // folder that exists, so ERROR_FILE_NOT_FOUND; C:\Nowhere does not exist, so
    // ERROR_PATH_NOT_FOUND.
    const struct {
        LPCWSTR application;
        std::u16string line;
        LPCWSTR folder;
        DWORD flags;
        DWORD error;
    } cases[] = {
        // A bare name is never looked for along a path.
        {nullptr, u"child.exe exit 0", nullptr, 0, ERROR_FILE_NOT_FOUND},
        {u"child.exe", u"child.exe", nullptr, 0, ERROR_FILE_NOT_FOUND},
        // Unquoted, the path ends at the blank: "C:\Program" is no program.
        {nullptr, u"C:\\Program Files\\Test Kit\\child.exe exit 0", nullptr, 0, ERROR_FILE_NOT_FOUND},
        {nullptr, u"C:\\Tools\\missing.exe", nullptr, 0, ERROR_FILE_NOT_FOUND},
        {nullptr, u"C:\\Nowhere\\child.exe", nullptr, 0, ERROR_PATH_NOT_FOUND},
        {nullptr, u"C:\\Tools\\locked.exe", nullptr, 0, ERROR_ACCESS_DENIED},
        {nullptr, u"C:\\Tools\\folder.exe", nullptr, 0, ERROR_ACCESS_DENIED},
        // Scripts need a shell to run them.
        {nullptr, u"C:\\Tools\\script.exe", nullptr, 0, ERROR_BAD_EXE_FORMAT},
        {nullptr, u"\"C:\\Program Files\\Test Kit\\child.exe\"", u"C:\\No Such Folder", 0, ERROR_DIRECTORY},
        {nullptr, u"\"C:\\Program Files\\Test Kit\\child.exe\"", nullptr, CREATE_SUSPENDED, ERROR_INVALID_PARAMETER},
        {nullptr, u"", nullptr, 0, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        std::u16string line = c.line;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION pi{};
        // Cleared first, so an error left by an earlier case cannot pass for this one.
        SetLastError(0);
        EXPECT_FALSE(CreateProcessW(c.application, line.data(), nullptr, nullptr, FALSE, c.flags, nullptr, c.folder,
                                    &startup, &pi))
            << Utf16ToUtf8(c.line);
        EXPECT_EQ(GetLastError(), c.error) << Utf16ToUtf8(c.line);
        // A refused start registers no handle.
        EXPECT_EQ(pi.hProcess, nullptr);
    }
    DWORD code = 0;
    // A null handle is no process handle: ERROR_INVALID_HANDLE.
    EXPECT_FALSE(GetExitCodeProcess(nullptr, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
