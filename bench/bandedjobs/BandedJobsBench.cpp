// Two print jobs of banded pages through the rendering plug-in, loaded from
// the machine's system directory as the spooler loads it: each job a PDEV
// of its own with its own colour table on the process's one filter, its
// pages handed over band by band. The jobs run on two threads at once and,
// for comparison in the same run, one after the other on one thread;
// x_one_after_other is the time of both at once as a multiple of that
// (best runs of each).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Machine/spooler/drivercore/DriverCore.h"
#include "Machine/spooler/drivercore/DriverPdev.h"
#include "Machine/spooler/drivercore/PrintTestMachine.h"

namespace {

using namespace PrintTesting;

constexpr int kPagesPerJob = 4;

// The machine and the driver core, banding every page.
struct Setup {
    Machine machine;
    std::unique_ptr<DriverCore> core;
    std::vector<uint32_t> drawing = Pattern(kWidth, kHeight, 0);
    Setup() {
        DriverCoreOptions options;
        options.banded = true;
        DWORD error = 0;
        core = DriverCore::Load(options, error);
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// One job: its PDEV, a document of kPagesPerJob pages, the PDEV disabled.
// False when a page was not written whole.
bool PrintJob(const char* table, DWORD jobId) {
    Setup& setup = TheSetup();
    const PrivateDevmode block = Block("QRNDynCC.dll", table, 0);
    size_t streamBytes = 0;
    DWORD error = 0;
    auto pdev = setup.core->EnablePdev(setup.machine.Printer(), kPrinter, Devmode(DMORIENT_PORTRAIT, 1, &block),
                                       [&streamBytes](const uint8_t*, DWORD count) {
                                           streamBytes += count;
                                           return count;
                                       },
                                       error);
    if (!pdev) return false;
    bool written = pdev->StartDoc(u"Banded job", jobId);
    for (int page = 0; page < kPagesPerJob; ++page) {
        pdev->StartPage();
        written = pdev->SendPage(setup.drawing.data(), kWidth * 4) && written;
    }
    pdev->EndDoc(0);
    return written && streamBytes == kPagesPerJob * kCopyBytes;
}

// The second job's table: the first one's, or another.
const char* SecondTable(bool sameTable) { return sameTable ? kSwapTable : "same.tli"; }

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double OneAfterTheOther(bool sameTable, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = PrintJob(kSwapTable, 1);
    ok = PrintJob(SecondTable(sameTable), 2) && ok;
    return Seconds(start);
}

double AtOnce(bool sameTable, bool& ok) {
    bool second = false;
    const auto start = std::chrono::steady_clock::now();
    std::thread other([&] { second = PrintJob(SecondTable(sameTable), 2); });
    ok = PrintJob(kSwapTable, 1);
    other.join();
    ok = ok && second;
    return Seconds(start);
}

// Both ways in every iteration, so that a change of load on the machine
// hits both alike; the time is that of the jobs at once.
void BM_TwoBandedJobs(benchmark::State& state) {
    const bool sameTable = state.range(0) != 0;
    if (!TheSetup().core) {
        state.SkipWithError("plug-in not loaded");
        return;
    }
    double atOnceBest = 1e30;
    double oneAfterBest = 1e30;
    for (auto _ : state) {
        bool ok = false;
        const double seconds = AtOnce(sameTable, ok);
        bool alsoOk = false;
        oneAfterBest = std::min(oneAfterBest, OneAfterTheOther(sameTable, alsoOk));
        if (!ok || !alsoOk) state.SkipWithError("a page was not written");
        atOnceBest = std::min(atOnceBest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["at_once_ms"] = atOnceBest * 1e3;
    state.counters["one_after_other_ms"] = oneAfterBest * 1e3;
    state.counters["x_one_after_other"] = atOnceBest / oneAfterBest;
    state.SetLabel(sameTable ? "same table" : "two tables");
}
BENCHMARK(BM_TwoBandedJobs)
    ->ArgName("same_table")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
