// Starting a machine's services, logging its user on, and stopping both.
#include "Machine/tool/ServiceCommands.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <thread>

#include "Common/Headers/ProductKeys.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/spooler/SpoolerControl.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/MachineLock.h"
#include "Machine/tool/MachineState.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/shell/Process.h"
#include "Platform/spooler/SpoolerProtocol.h"
#include "Platform/sync/Sync.h"

namespace {

using namespace std::chrono_literals;

// How long logon waits for the status monitor to register its watch with the spooler.
constexpr auto kWatchWait = 30s;
// A process asked to end gets this long before it is killed.
constexpr auto kEndWait = 10s;

// The names under which the daemons are recorded in the lock. IsService uses them to tell the
// services apart from programs that logon started.
constexpr const char* kDevicesName = "devicesd";
constexpr const char* kSpoolerName = "spoolerd";

// Holds the daemons' logs and one log per program started at logon.
std::filesystem::path RunFolder() { return MachineRoot() / "run"; }

bool IsService(const RecordedProcess& process) {
    return process.name == kDevicesName || process.name == kSpoolerName;
}

// Writes "machine <command>: <why>" and returns exit status 1, so every caller can end with
// `return Fail(...)`.
int Fail(std::ostream& err, const std::string& command, const std::string& why) {
    err << "machine " << command << ": " << why << "\n";
    return 1;
}

// The started services as the lock records them; nullopt, with `why`, when
// they are not what holds the machine.
std::optional<MachineUse> StartedServices(std::string& why) {
    // No recorded use means nothing has been started. A use other than "services" means something
    // else holds the machine, and BusyMessage describes it.
    const auto use = MachineInUse();
    if (!use) {
        why = "the machine's services are not running on " + ShownMachineRoot() + " (run: machine start)";
        return std::nullopt;
    }
    if (use->use != "services") {
        why = BusyMessage(*use);
        return std::nullopt;
    }
    return use;
}

// This process's output goes to `file` while it lives: a program started
// meanwhile keeps it as its own, and writes nothing to the tool's terminal.
class OutputTo {
public:
    // If open fails, nothing is redirected, and the destructor does nothing because m_out stays
    // -1. The streams are flushed first so that text already written reaches the terminal and not
    // the file. dup2 does not carry O_CLOEXEC over to fds 1 and 2, so a child started in this
    // scope inherits the file as its output.
    explicit OutputTo(const std::filesystem::path& file) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        std::fflush(stdout);
        std::fflush(stderr);
        m_out = dup(1);
        m_err = dup(2);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    // Puts the saved terminal descriptors back on fds 1 and 2 and closes the copies.
    ~OutputTo() {
        if (m_out < 0) return;
        dup2(m_out, 1);
        dup2(m_err, 2);
        close(m_out);
        close(m_err);
    }
    OutputTo(const OutputTo&) = delete;
    OutputTo& operator=(const OutputTo&) = delete;

private:
    int m_out = -1;
    int m_err = -1;
};

// Asks the process to end and waits; kills it when it does not. What happened, for the console.
std::string EndProcess(const RecordedProcess& process) {
    // SIGTERM, then checks every 50 ms for up to kEndWait. After that comes SIGKILL and 2 s more
    // of checks. StopMachine compares the returned strings, so rewording them changes its exit
    // status.
    if (!process.Running()) return "had ended already";
    kill(process.pid, SIGTERM);
    for (const auto deadline = std::chrono::steady_clock::now() + kEndWait; std::chrono::steady_clock::now() < deadline;) {
        if (!process.Running()) return "stopped";
        std::this_thread::sleep_for(50ms);
    }
    kill(process.pid, SIGKILL);
    for (const auto deadline = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < deadline;) {
        if (!process.Running()) return "did not end within " + std::to_string(kEndWait.count()) + " s and was killed";
        std::this_thread::sleep_for(50ms);
    }
    return "does not end even when killed";
}

}  // namespace

// The lock is taken before anything starts, so a second start fails with the busy message. If any
// step below fails, the early return runs the ServiceDaemon destructors, which stop any daemon not
// yet released.
int StartMachine(std::ostream& out, std::ostream& err) {
    if (const auto missing = MachineMissing(MachineNeed::eInstalled)) return Fail(err, "start", *missing);
    std::string busy;
    auto lock = MachineLock::Take("services", ThisProcess("machine"), busy);
    if (!lock) return Fail(err, "start", busy);
    std::error_code ec;
    std::filesystem::create_directories(RunFolder(), ec);
    // The printer keeps what it takes in a file, as in the demo.
    std::filesystem::remove(ReceivedBytesFile(), ec);
    const BuildOutputs build = TheBuildOutputs();
    // The device service gets ReceivedBytesSetting in its environment, on top of this process's
    // settings.
    ServiceDaemon devices("the device service", build.devicesd, {ReceivedBytesSetting()});
    ServiceDaemon spooler("the spooler", build.spoolerd);
    // They outlive this process and hold the machine's lock while they run.
    devices.RunApart(lock->Descriptor(), RunFolder() / "devicesd.log");
    spooler.RunApart(lock->Descriptor(), RunFolder() / "spoolerd.log");
    std::string message;
    if (!devices.Start(message)) return Fail(err, "start", message);
    // The machine starts with the printer's cable out: `machine printer plug` puts it in.
    IpcSocketClient client([] { return ServiceSocketPath(kDeviceServiceName); });
    // A nonzero return is the device service's error code. The unplug is done before the spooler
    // is started.
    if (DWORD e = RemotePrinterControl(client, PrinterAction::eUnplug, 0))
        return Fail(err, "start", "the device service did not unplug its printer (error " + std::to_string(e) + ")");
    if (!spooler.Start(message)) return Fail(err, "start", message);
    const RecordedProcess devicesProcess{kDevicesName, devices.Pid(), ProcessStartTicks(devices.Pid())};
    const RecordedProcess spoolerProcess{kSpoolerName, spooler.Pid(), ProcessStartTicks(spooler.Pid())};
    // The record lists the services' pids and ProcessStartTicks, which stop and logon later read
    // back.
    if (!lock->Record(MachineUse{"services", {devicesProcess, spoolerProcess}}))
        return Fail(err, "start", "cannot write the record of the services into " + MachineLockFile().string());
    // The daemons are released only after the record is written. From here on, their destructors
    // leave them running.
    devices.Release();
    spooler.Release();
    out << "Started the device service (devicesd, process " << devicesProcess.pid << ") and the spooler (spoolerd, process "
        << spoolerProcess.pid << ") for the machine at " << ShownMachineRoot() << ".\n"
        << "The printer stands beside the machine, unplugged (run: machine printer plug); their output goes to "
        << RunFolder().string() << ".\n";
    return 0;
}

int LogOnMachine(std::ostream& out, std::ostream& err) {
    // Any process in the record that is not a service and still runs means a session is already
    // open.
    if (const auto missing = MachineMissing(MachineNeed::eInstalled)) return Fail(err, "logon", *missing);
    std::string why;
    const auto services = StartedServices(why);
    if (!services) return Fail(err, "logon", why);
    for (const auto& p : services->processes)
        if (!IsService(p) && p.Running())
            return Fail(err, "logon",
                        "the user is logged on already (" + p.name + ", process " + std::to_string(p.pid) +
                            "); machine stop ends the session");
    const auto programs = RunKeyPrograms();
    if (programs.empty()) return Fail(err, "logon", "the Run key starts no program (run: machine install)");
    IpcSocketClient spooler([] { return ServiceSocketPath(kSpoolerServiceName); });
    uint32_t watchesBefore = 0;
    // The spooler's watch count is read before any program starts, so the wait below can tell when
    // one more watch appears.
    if (DWORD e = RemoteServerWatches(spooler, watchesBefore))
        return Fail(err, "logon", "the spooler does not answer (error " + std::to_string(e) + ")");
    bool monitorStarted = false;
    for (const auto& program : programs) {
        std::u16string line = program.command;
        const auto words = SplitCommandLine(line);
        // The program's file: the last part of the Windows path the command starts with.
        const std::string path = words.empty() ? Utf16ToUtf8(program.value) : Utf16ToUtf8(words[0]);
        // When the path has no backslash, find_last_of returns npos, and npos + 1 wraps to 0, so
        // the whole path is kept. For example, "C:\Tools\app.exe" gives "app.exe".
        const std::string file = path.substr(path.find_last_of('\\') + 1);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        BOOL ok = FALSE;
        {
            // Output is redirected only around CreateProcessW. The child keeps the log as its
            // output, while the tool's own messages after the block go back to the terminal.
            const OutputTo log(RunFolder() / (file + ".log"));
            ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started);
        }
        if (!ok)
            return Fail(err, "logon", "cannot start " + Utf16ToUtf8(program.command) + " (error " +
                                          std::to_string(GetLastError()) + ")");
        // Only the pid is kept; both handles are closed at once.
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        const auto pid = static_cast<pid_t>(started.dwProcessId);
        // A failed record is only a warning: the program keeps running, but stop will not find it.
        if (!RecordServiceProcess({file, pid, ProcessStartTicks(pid)}))
            err << "machine logon: " << file << " is not in the record of " << MachineLockFile().string()
                << "; machine stop will not end it\n";
        out << "Logged on: the Run value " << Utf16ToUtf8(program.value) << " started " << file << " (process " << pid
            << ").\n";
        // The wait below happens only when the program started under kInstallPathRegValueName was
        // among those started.
        monitorStarted = monitorStarted || program.value == kInstallPathRegValueName;
    }
    // A printer plugged in from now on is one the status monitor sees added.
    if (monitorStarted && !WaitForServerWatches(spooler, watchesBefore + 1, kWatchWait))
        return Fail(err, "logon", "the status monitor never watched the spooler's printers");
    if (monitorStarted) out << "The status monitor watches the spooler's printers.\n";
    return 0;
}

int StopMachine(std::ostream& out, std::ostream& err) {
    // Stop needs the machine only created, not installed.
    if (const auto missing = MachineMissing(MachineNeed::eCreated)) return Fail(err, "stop", *missing);
    std::string why;
    const auto services = StartedServices(why);
    if (!services) return Fail(err, "stop", why);
    // The session ends first, as at log-off, then the spooler, then the device service.
    std::vector<RecordedProcess> order;
    for (const auto& p : services->processes)
        if (!IsService(p)) order.push_back(p);
    for (const char* name : {kSpoolerName, kDevicesName})
        for (const auto& p : services->processes)
            if (p.name == name) order.push_back(p);
    bool clean = true;
    for (const auto& p : order) {
        const std::string outcome = EndProcess(p);
        out << p.name << " (process " << p.pid << "): " << outcome << "\n";
        // A process that had to be killed, or would not end, makes the exit status 1, but the
        // remaining processes are still ended.
        clean = clean && (outcome == "stopped" || outcome == "had ended already");
    }
    // The lock goes with the last process that holds it.
    for (const auto deadline = std::chrono::steady_clock::now() + 5s;
         MachineInUse() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    if (const auto still = MachineInUse())
        return Fail(err, "stop", "the machine is still in use: " + BusyMessage(*still));
    out << "Stopped everything machine start and machine logon started on " << ShownMachineRoot() << ".\n";
    return clean ? 0 : 1;
}
