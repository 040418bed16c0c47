// What Vigilo.exe costs while nothing happens, by the number of printers it
// watches: a fresh machine with that many queues of the model (all on the
// printer's port), devicesd and spoolerd as daemons, the program started as
// the log-on starts it. Once every queue's tray icon is up and the program
// has settled, its CPU time (user + system, from /proc) over a stretch of
// idle real time, as a share of one core. The 62-printer row sets its cost
// against 62 one-printer programs measured in the same run: a cost linear
// in the printers gives 1.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Machine/tool/Deliverables.h"
#include "Machine/tool/Installer.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/shell/Process.h"
#include "Platform/shell/TrayProtocol.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/sync/Wait.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kReadyLimit = 240s;
// The first polls after the last window came up are start-up, not idle.
constexpr auto kSettle = 4s;
constexpr auto kIdleWindow = 20s;

// utime + stime of a host process, in seconds.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command may hold spaces; the fields after it are plain numbers.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) fields >> field;
    fields >> utime >> stime;
    if (!fields) return -1;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The queues of the model: the one setup names, then copies of it.
std::string AddQueues(int count) {
    std::u16string port(kQueuePort), driver(kQueueDriver);
    for (int i = 0; i < count; ++i) {
        std::u16string name(kQueueName);
        if (i > 0) {
            const std::string copy = " (Copy " + std::to_string(i + 1) + ")";
            name += std::u16string(copy.begin(), copy.end());
        }
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        if (!h) return "the spooler refused queue " + std::to_string(i + 1) + " (error " + std::to_string(GetLastError()) + ")";
        ClosePrinter(h);
    }
    return {};
}

// The tray icons the process has published on the desktop endpoint.
size_t TrayIconsOf(IpcTransport& desktop, DWORD pid) {
    std::vector<uint8_t> reply;
    if (desktop.Call(static_cast<uint16_t>(TrayRequest::eList), {}, reply) != ERROR_SUCCESS) return 0;
    IpcReader r(reply);
    std::vector<TrayListing> trays;
    if (!DecodeList(r, trays)) return 0;
    size_t icons = 0;
    for (const auto& t : trays)
        if (t.pid == pid) icons += t.state.icons.size();
    return icons;
}

struct IdleCost {
    double vigilo = 0;    // share of one core
    double spoolerd = 0;
    std::string error;    // why nothing was measured
};

IdleCost MeasureIdle(int printers) {
    IdleCost cost;
    ScopedMachineRoot root;
    std::string message;
    if (CreateMachine(message) != ERROR_SUCCESS) return {0, 0, "cannot create the machine: " + message};
    const InstallReport installed = InstallSystem(QRN_DATA_DIR, TheBuildOutputs());
    if (installed.error) return {0, 0, "setup failed: " + installed.message};
    ServiceDaemon devices{"devicesd", TheBuildOutputs().devicesd, {ReceivedBytesSetting()}};
    ServiceDaemon spooler{"spoolerd", TheBuildOutputs().spoolerd};
    if (!devices.Start(message) || !spooler.Start(message)) return {0, 0, message};
    if (std::string e = AddQueues(printers); !e.empty()) return {0, 0, e};

    std::u16string line = u"\"" + std::u16string(kProgramFolder) + u"\\Vigilo.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return {0, 0, "cannot start Vigilo.exe (error " + std::to_string(GetLastError()) + ")"};
    CloseHandle(process.hThread);
    const auto pid = static_cast<pid_t>(process.dwProcessId);

    IpcSocketClient desktop([] { return ServiceSocketPath(kDesktopServiceName); });
    const auto limit = std::chrono::steady_clock::now() + kReadyLimit;
    while (TrayIconsOf(desktop, process.dwProcessId) < static_cast<size_t>(printers)) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            cost.error = "Vigilo.exe ended";
            break;
        }
        if (std::chrono::steady_clock::now() > limit) {
            cost.error = "Vigilo.exe showed " + std::to_string(TrayIconsOf(desktop, process.dwProcessId)) + " of " +
                         std::to_string(printers) + " tray icons";
            break;
        }
        std::this_thread::sleep_for(200ms);
    }
    if (cost.error.empty()) {
        std::this_thread::sleep_for(kSettle);
        const double vigilo0 = ProcessCpuSeconds(pid), spooler0 = ProcessCpuSeconds(spooler.Pid());
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kIdleWindow);
        const double vigilo1 = ProcessCpuSeconds(pid), spooler1 = ProcessCpuSeconds(spooler.Pid());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (vigilo0 < 0 || vigilo1 < 0) cost.error = "no CPU times for Vigilo.exe";
        cost.vigilo = (vigilo1 - vigilo0) / seconds;
        cost.spoolerd = (spooler1 - spooler0) / seconds;
    }
    // The end of the session ends it.
    kill(pid, SIGTERM);
    if (WaitForSingleObject(process.hProcess, 10'000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hProcess);
    spooler.Stop();
    devices.Stop();
    return cost;
}

double g_onePrinterCost = -1;  // the one-printer row's, once measured

void BM_VigiloIdleCpuByWatchedPrinters(benchmark::State& state) {
    const int printers = static_cast<int>(state.range(0));
    IdleCost cost;
    for (auto _ : state) cost = MeasureIdle(printers);
    if (!cost.error.empty()) {
        state.SkipWithError(cost.error.c_str());
        return;
    }
    state.counters["idle_cpu"] = cost.vigilo;
    state.counters["spoolerd_cpu"] = cost.spoolerd;
    if (printers == 1) g_onePrinterCost = cost.vigilo;
    if (printers == 62) {
        if (g_onePrinterCost < 0) g_onePrinterCost = MeasureIdle(1).vigilo;
        if (g_onePrinterCost > 0) state.counters["x_linear"] = cost.vigilo / (62 * g_onePrinterCost);
    }
}
BENCHMARK(BM_VigiloIdleCpuByWatchedPrinters)
    ->Arg(1)->Arg(10)->Arg(31)->Arg(62)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
