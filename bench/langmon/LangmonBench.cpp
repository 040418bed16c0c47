// WritePort throughput of the language monitor against the same bytes
// written straight to the port below, in one run: the monitor's cost is its
// page accounting (the kept copy of each page, the spooler round trip per
// page printed). The port below copies what it is given into
// a sink, as a transfer to the device would.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "Machine/devices/printer/TestPages.h"
#include "Machine/spooler/JobQueue.h"
#include "Machine/spooler/JobServer.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"
#include "Windows/LanguageMonitor/LmPort.h"
#include "Windows/LanguageMonitor/PrinterStatus.h"

namespace {

// Measures, in one run, how fast a page passes through the language monitor's WritePort compared
// with handing the same bytes straight to the stub port beneath it. The stub port monitor is built
// from the Null functions: its open hands back &g_port as the handle, and its writes land in
// g_sink. Before the monitor opens, an in-process spooler, a printer and a started job are set up,
// and the spooler's job id goes to the monitor's StartDocPort. Teardown runs in reverse: the
// monitor is ended, closed and released, then the spooler printer, and the transport is cleared
// last.
constexpr DWORD kBlock = 64 * 1024;
uint8_t g_sink[kBlock];
int g_port;

BOOL WINAPI NullOpenPort(LPWSTR, PHANDLE h) {
    *h = &g_port;
    return TRUE;
}
BOOL WINAPI NullStartDocPort(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) { return TRUE; }
BOOL WINAPI NullWritePort(HANDLE, LPBYTE buffer, DWORD count, LPDWORD written) {
    // Copies in pieces of at most kBlock, each to the start of g_sink, so a count larger than the
    // sink never overruns it; e.g. 100000 bytes copy as 65536 then 34464. The full count is always
    // reported as written.
    for (DWORD at = 0; at < count; at += kBlock) std::memcpy(g_sink, buffer + at, std::min(kBlock, count - at));
    *written = count;
    return TRUE;
}
BOOL WINAPI NullReadPort(HANDLE, LPBYTE buffer, DWORD count, LPDWORD read) {
    // Every read answers with the same encoded status packet, cut to the caller's count and to at
    // most 12 bytes.
    const auto packet = EncodeStatusPacket(1, 0, false);
    *read = std::min<DWORD>(count, 12);
    std::memcpy(buffer, packet.data(), *read);
    return TRUE;
}
BOOL WINAPI NullEndDocPort(HANDLE) { return TRUE; }
BOOL WINAPI NullClosePort(HANDLE) { return TRUE; }
BOOL WINAPI NullDeviceId(HANDLE, DWORD, LPWSTR, LPWSTR, DWORD, LPWSTR out, DWORD size, LPDWORD returned) {
    static const char id[] = "MFG:Varnel;MDL:Photo Printer 770;PRB:0;";
    *returned = std::min<DWORD>(size, sizeof id - 1);
    std::memcpy(out, id, *returned);
    return TRUE;
}

MONITOR NullPortMonitor() {
    MONITOR m{};
    m.pfnOpenPort = &NullOpenPort;
    m.pfnStartDocPort = &NullStartDocPort;
    m.pfnWritePort = &NullWritePort;
    m.pfnReadPort = &NullReadPort;
    m.pfnEndDocPort = &NullEndDocPort;
    m.pfnClosePort = &NullClosePort;
    m.pfnGetPrinterDataFromPort = &NullDeviceId;
    return m;
}

// Writes the page in blocks through `write`; the bytes written.
template <class Write>
uint64_t WritePage(const std::vector<uint8_t>& page, Write&& write) {
    uint64_t done = 0;
    while (done < page.size()) {
        DWORD n = static_cast<DWORD>(std::min<uint64_t>(kBlock, page.size() - done));
        DWORD written = 0;
        // Advances by what the callee reports as written, so a short write carries on from where
        // it stopped.
        write(const_cast<uint8_t*>(page.data() + done), n, &written);
        done += written;
    }
    return done;
}

void BM_WritePortMonitorVersusDirect(benchmark::State& state) {
    ScopedMachineRoot root;
    SpoolerService service;
    JobQueue jobs(service);
    SpoolerServer server(service);
    JobServer jobServer(jobs);
    server.SetJobHandler(&jobServer);
    SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(server));
    std::u16string name = u"Bench 770", port = u"USB001", driver = u"Varnel Photo Printer 770", doc = u"bench";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    DOC_INFO_1W docInfo{doc.data(), nullptr, nullptr};
    const DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&docInfo));

    MONITOR below = NullPortMonitor();
    HANDLE lmHandle = nullptr;
    if (!LmPort::OpenPortEx(port.data(), name.data(), &lmHandle, &below)) {
        state.SkipWithError("OpenPortEx failed");
        return;
    }
    auto lm = LmPort::FromHandle(lmHandle);
    lm->StartDocPort(name.data(), jobId, 1, reinterpret_cast<LPBYTE>(&docInfo));
    const auto page = Printer::MakePage(0, 1);
    auto viaMonitor = [&](LPBYTE b, DWORD n, LPDWORD w) { lm->WritePort(b, n, w); };
    auto direct = [&](LPBYTE b, DWORD n, LPDWORD w) { below.pfnWritePort(&g_port, b, n, w); };
    WritePage(page, viaMonitor);  // the geometry, the first status

    using Clock = std::chrono::steady_clock;
    Clock::duration monitorTime{}, directTime{};
    uint64_t bytes = 0;
    // Each iteration runs both paths on the same page, monitor first and then direct, so a change
    // of machine load hits both alike.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        bytes += WritePage(page, viaMonitor);
        const auto t1 = Clock::now();
        WritePage(page, direct);
        const auto t2 = Clock::now();
        monitorTime += t1 - t0;
        directTime += t2 - t1;
    }
    const double monitorSeconds = std::chrono::duration<double>(monitorTime).count();
    const double directSeconds = std::chrono::duration<double>(directTime).count();
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // Only the monitor loop's bytes are summed, and the direct loop writes the same page equally
    // often, so both rates share one total; e.g. 100 MB in 0.5 s gives 200.
    state.counters["monitor_MBps"] = bytes / monitorSeconds / 1e6;
    state.counters["direct_MBps"] = bytes / directSeconds / 1e6;
    // How many times longer the bytes take through the monitor.
    state.counters["ratio"] = monitorSeconds / directSeconds;
    // The monitor job's pagesPrinted count, or 0 when the monitor holds no current job.
    state.counters["pages"] = static_cast<double>(lm->CurrentJob() ? lm->CurrentJob()->pagesPrinted.load() : 0);

    // The monitor's document is ended and its port closed before the spooler job ends and the
    // printer closes.
    lm->EndDocPort();
    lm->ClosePort();
    lm.reset();
    EndDocPrinter(printer);
    ClosePrinter(printer);
    SetSpoolerTransport(nullptr);
}
BENCHMARK(BM_WritePortMonitorVersusDirect)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
