// The CPU time of one poll of an idle printer by its status window (every
// 2 seconds for every printer of the model), against the one query an idle
// poll cannot do without, the printer's device ID, in the same run. The
// whole print path is in this process: the spooler, QRNLM.dll on the USB
// port answering the device ID live from the simulated printer.
#include <benchmark/benchmark.h>

#include <time.h>

#include "Apps/Vigilo/CPrintStatusDialog.h"
#include "Apps/Vigilo/StatusMonitorTesting.h"
#include "Machine/spooler/PrintPathFixture.h"
#include "Platform/shell/UserLocale.h"

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool ReadDeviceId(HANDLE printer) {
    BYTE buffer[1024];
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer, u"DEVICE_ID", &type, buffer, sizeof buffer, &needed) == ERROR_SUCCESS;
}

void BM_IdlePrinterPollVersusDeviceIdQuery(benchmark::State& state) {
    SetUserDefaultLCID(0x0409);
    Printer::SimPrinterConfig config;
    config.printsRemaining = 36;  // a ribbon that is fine: no alert opens
    PrintPath::Machine machine(MonitorHostConfig{}, config);
    StatusMonitorInstall install;
    install.InstallLanguagePacks();
    install.InstallPhoneList();
    CWinApp app;
    app.SetDialogBkColor(RGB(255, 255, 255), RGB(0, 0, 0));
    HANDLE printer = nullptr;
    if (!OpenPrinterW(PrintPath::kPrinterName, &printer, nullptr)) {
        state.SkipWithError("the printer cannot be opened");
        return;
    }
    {
        CPrintStatusDialog dialog(printer, nullptr);
        dialog.Create(CPrintStatusDialog::kTemplate, nullptr);
        dialog.ShowWindow(SW_HIDE);
        dialog.PollPrinter();  // the first poll learns the printer's name and settings
        if (!ReadDeviceId(printer)) {
            state.SkipWithError("the printer reports no device ID");
            return;
        }
        double pollSeconds = 0, querySeconds = 0;
        for (auto _ : state) {
            const double t0 = ProcessCpuSeconds();
            dialog.PollPrinter();
            const double t1 = ProcessCpuSeconds();
            benchmark::DoNotOptimize(ReadDeviceId(printer));
            const double t2 = ProcessCpuSeconds();
            pollSeconds += t1 - t0;
            querySeconds += t2 - t1;
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["poll_cpu_us"] = pollSeconds / n * 1e6;
        state.counters["device_id_cpu_us"] = querySeconds / n * 1e6;
        // How many device-ID queries' worth of CPU one idle poll takes.
        state.counters["ratio"] = pollSeconds / querySeconds;
        dialog.DestroyWindow();
    }
    ClosePrinter(printer);
}
BENCHMARK(BM_IdlePrinterPollVersusDeviceIdQuery)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Iterations(200);

}  // namespace
