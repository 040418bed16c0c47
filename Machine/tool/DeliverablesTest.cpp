/*
 * Checks where deliverables go and how they are installed into a machine created under a
 * ScopedMachineRoot. It covers FolderFor's extension rule, and a list with a line that has no tab
 * and an entry whose file was never built. It also checks the installed Windows paths and the
 * owner execute bit, and replacing a program while a child process is running it.
 */
#include "Machine/tool/Deliverables.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "Machine/tool/MachineLayout.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"

namespace {

TEST(Deliverables, DllsGoToTheSystemFolderProgramsToTheProgramFolder) {
    EXPECT_EQ(FolderFor("QRNLM.dll"), InstallFolder::eSystem);
    EXPECT_EQ(FolderFor("QRNCoIns.DLL"), InstallFolder::eSystem);
    EXPECT_EQ(FolderFor("QRNTPA.exe"), InstallFolder::eProgram);
    // A name of four characters or fewer cannot pass the length check, so "dll" goes to the
    // program folder.
    EXPECT_EQ(FolderFor("dll"), InstallFolder::eProgram);
}

TEST(Deliverables, InstalledExecutableAndListedWhenMissing) {
    ScopedMachineRoot root;
    std::string message;
    ASSERT_EQ(CreateMachine(message), 0u) << message;
    const auto built = root.path() / "built";
    std::filesystem::create_directories(built);
    std::ofstream(built / "libqrn.so") << "module";
    std::ofstream(built / "prog") << "program";
    const auto list = root.path() / "deliverables.txt";
    std::ofstream(list) << "QRNLM.dll\t" << (built / "libqrn.so").string() << "\n"
                        << "QRNTPA.exe\t" << (built / "prog").string() << "\n"
                        << "Vigilo.exe\t" << (built / "missing").string() << "\n"
                        << "no tab here\n";
    // The line with no tab is skipped, leaving three entries; one of them points at a file that
    // was never written.
    const auto deliverables = ReadDeliverables(list);
    ASSERT_EQ(deliverables.size(), 3u);
    const InstallReport report = InstallDeliverables(deliverables);
    EXPECT_EQ(report.error, 0u) << report.message;
    // Only the two built files are installed, in list order; the unbuilt one is listed as missing
    // and sets no error.
    ASSERT_EQ(report.installed.size(), 2u);
    EXPECT_EQ(report.installed[0], std::u16string(kSystemDirectory) + u"\\QRNLM.dll");
    EXPECT_EQ(report.installed[1], std::u16string(kProgramFolder) + u"\\QRNTPA.exe");
    EXPECT_EQ(report.missing, std::vector<std::string>{"Vigilo.exe"});
    const auto program = *MapWindowsPath(report.installed[1]);
    struct stat st {};
    ASSERT_EQ(stat(program.c_str(), &st), 0);
    // The owner_all mode set at install gives the owner execute permission.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST(Deliverables, ARunningProgramIsReplacedAndRunsOn) {
    ScopedMachineRoot root;
    std::string message;
    ASSERT_EQ(CreateMachine(message), 0u) << message;
    const auto list = root.path() / "deliverables.txt";
    // /bin/sleep installed as Vigilo.exe keeps running for the 30 seconds passed to it.
    std::ofstream(list) << "Vigilo.exe\t/bin/sleep\n";
    ASSERT_EQ(InstallDeliverables(ReadDeliverables(list)).error, 0u);
    const auto program = *MapWindowsPath(std::u16string(kProgramFolder) + u"\\Vigilo.exe");
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        execl(program.c_str(), "Vigilo.exe", "30", nullptr);
        // If exec fails, _exit ends the child without running the test process's exit handlers;
        // 127 is the usual code for a command that could not run.
        _exit(127);
    }
    // Busy once exec has made it the child's program (a probe that opened it
    // for writing would make the exec fail instead).
    const std::filesystem::path exe = "/proc/" + std::to_string(running) + "/exe";
    std::error_code ec;
    // Waits up to 500 times 10 ms, five seconds in all, for /proc/<pid>/exe to name the installed
    // file; read_symlink with an error code returns an empty path until the link can be read.
    for (int i = 0; i < 500 && std::filesystem::read_symlink(exe, ec) != std::filesystem::canonical(program); ++i)
        usleep(10'000);
    // On Linux, opening a running executable for writing fails, so -1 shows the child is running
    // the installed file.
    EXPECT_EQ(open(program.c_str(), O_WRONLY), -1) << "not running it yet";
    std::ofstream(list) << "Vigilo.exe\t/bin/true\n";
    // The second install must succeed over the busy file and leave its contents equal to
    // /bin/true's.
    const InstallReport again = InstallDeliverables(ReadDeliverables(list));
    EXPECT_EQ(again.error, 0u) << again.message;
    const auto contents = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(contents(program), contents("/bin/true"));
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child is still alive, so replacing the file must
    // not end it.
    EXPECT_EQ(waitpid(running, &status, WNOHANG), 0) << "the running program ended";
    // The child is killed and reaped so that no process outlives the test.
    kill(running, SIGKILL);
    waitpid(running, &status, 0);
}

}  // namespace
