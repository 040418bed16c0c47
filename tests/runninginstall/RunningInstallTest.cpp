// Installing again on a running machine: spoolerd has the language monitor
// loaded for the queue and Vigilo.exe runs while `machine install` runs
// twice. Each install goes through whole, the spooler goes on answering
// with the monitor it has, and the program runs on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "FreshMachine.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/sync/Wait.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the process has a file of this name mapped (a module it loaded).
bool Maps(pid_t pid, const std::string& name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
    return false;
}

// Waits (real time, bounded) until `done` holds.
template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit = 60s) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit; !done();) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool Alive(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

TEST(RunningInstall, InstallingTwiceOnARunningMachineCompletesAndEndsNoServiceOrProgram) {
    ScopedMachineRoot root;
    InstallReport installed;
    ASSERT_TRUE(CreateInstalledMachine(QRN_DATA_DIR, installed));
    ServiceDaemon devices{"devicesd", TheBuildOutputs().devicesd, {ReceivedBytesSetting()}};
    ServiceDaemon spooler{"spoolerd", TheBuildOutputs().spoolerd};
    std::string error;
    ASSERT_TRUE(devices.Start(error)) << error;
    ASSERT_TRUE(spooler.Start(error)) << error;
    bool added = false;
    ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
    // The monitor is loaded and answers the printer's device ID.
    ASSERT_TRUE(WaitFor([] { return !QueueDeviceId(kQueueName).empty(); }));
    ASSERT_TRUE(Maps(spooler.Pid(), "QRNLM.dll"));
    const std::u16string monitorPath = std::u16string(kProgramFolder) + u"\\Vigilo.exe";
    StartedProgram monitor = StartProgramWithUser(monitorPath, u"", "", MachineRoot() / "run" / "vigilo.log", {});
    ASSERT_EQ(monitor.error, "");
    const pid_t monitorPid = static_cast<pid_t>(monitor.process.dwProcessId);
    // Running its installed file, which may now not be written.
    const fs::path monitorFile = *MapWindowsPath(monitorPath);
    ASSERT_TRUE(WaitFor([&] { std::error_code ec;
        return fs::read_symlink("/proc/" + std::to_string(monitorPid) + "/exe", ec) == fs::canonical(monitorFile, ec);
    }));

    const fs::path builtMonitor = [] {
        for (const auto& d : ReadDeliverables(TheBuildOutputs().deliverablesList))
            if (d.name == "QRNLM.dll") return d.host;
        return fs::path();
    }();
    ASSERT_FALSE(builtMonitor.empty());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("install " + std::to_string(round));
        const ProgramRun run = RunHostTool(QRN_MACHINE_TOOL, {"--root", MachineRoot().string(), "install"}, {},
                                           MachineRoot() / "run" / ("install-" + std::to_string(round) + ".log"), 120s);
        ASSERT_TRUE(run.ended) << run.error;
        std::string lines;
        for (const auto& l : run.userLines) lines += l + "\n";
        EXPECT_EQ(run.exitCode, 0u) << lines;
        EXPECT_NE(lines.find("Installed into "), std::string::npos) << lines;
        // The new files are in place, and the spooler answers through the monitor it has.
        EXPECT_EQ(Contents(*MapWindowsPath(std::u16string(kSystemDirectory) + u"\\QRNLM.dll")), Contents(builtMonitor));
        EXPECT_TRUE(Alive(spooler.Pid())) << "spoolerd ended";
        EXPECT_FALSE(QueueDeviceId(kQueueName).empty());
        EXPECT_TRUE(Alive(devices.Pid())) << "devicesd ended";
        EXPECT_EQ(WaitForSingleObject(monitor.process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "Vigilo.exe ended";
    }
    // Nothing of an install is left beside the files it put in place.
    for (const auto folder : {kSystemDirectory, kProgramFolder})
        for (const auto& e : fs::directory_iterator(*MapWindowsPath(folder)))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();

    TerminateProcess(monitor.process.hProcess, 1);
    WaitForSingleObject(monitor.process.hProcess, INFINITE);
    CloseHandle(monitor.process.hProcess);
    monitor.user.reset();
    spooler.Stop();
    devices.Stop();
}

}  // namespace
