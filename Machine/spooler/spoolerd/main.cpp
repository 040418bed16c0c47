// spoolerd: the machine's spooler service behind its socket,
// <MachineRoot()>/run/spooler.sock, until SIGTERM or SIGINT.
//   spoolerd [--notify-fd N]   writes "ready\n" to descriptor N once it listens
// Documents are spooled to C:\WINDOWS\system32\spool\PRINTERS of the
// machine, at most QRN_SPOOL_QUOTA bytes together when that is set (else
// SpoolFolder::kDefaultQuotaBytes).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <optional>

#include "Machine/devices/service/DeviceProtocol.h"
#include "Machine/ipc/IpcServer.h"
#include "Machine/spooler/JobServer.h"
#include "Machine/spooler/PrintQueues.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/printproc/JobPrintProcessor.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/print/SpoolFile.h"
#include "Platform/spooler/SpoolerClient.h"

namespace {

std::optional<SpoolSettings> MachineSpoolSettings() {
    SpoolSettings settings;
    const char* quota = std::getenv("QRN_SPOOL_QUOTA");
    if (!quota) return settings;
    char* end = nullptr;
    errno = 0;
    settings.quotaBytes = std::strtoull(quota, &end, 10);
    if (!*quota || *end || errno || quota[0] == '-') return std::nullopt;
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    int notify = -1;
    if (argc == 3 && std::strcmp(argv[1], "--notify-fd") == 0) notify = std::atoi(argv[2]);
    else if (argc != 1) return std::fprintf(stderr, "usage: spoolerd [--notify-fd N]\n"), 2;
    const auto spool = MachineSpoolSettings();
    if (!spool) return std::fprintf(stderr, "spoolerd: QRN_SPOOL_QUOTA is not a number of bytes\n"), 2;

    // Blocked before any thread starts, so every thread leaves them to sigwait.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    SpoolerService service;
    SpoolerServer handler(service);
    // Documents and jobs, and the printers' ports with their language monitor.
    JobQueue jobs(service, *spool);
    // Documents a printer DC spooled become the printer's job stream through
    // the printer driver and its rendering plug-in.
    jobs.SetDocumentProcessor(SpoolFile::kDatatype, [](const JobRecord& job, std::span<const uint8_t> document,
                                                       std::vector<uint8_t>& output) {
        return ProcessPageRecords(job, document, output);
    });
    service.SetHandleClosedHook([&jobs](uint64_t h) { jobs.HandleClosed(h); });
    JobServer jobServer(jobs);
    handler.SetJobHandler(&jobServer);
    // Code the daemon hosts (language monitors) reaches its service directly.
    SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(handler));
    auto monitors = std::make_unique<MonitorHost>(service, jobs);
    const auto devices = std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDeviceServiceName); });
    StartPrintQueues(service, *monitors, devices);
    // A queue added later (a printer plugged in and installed) prints at once.
    service.SetPrinterAddedHook([&monitors, devices](const std::u16string& name, const std::u16string& port) {
        if (monitors) AttachAddedPrinter(*monitors, devices, name, port);
    });
    // A deleted queue lets go of its port (and the monitor's poller) at once,
    // so that the port is free for the next queue; its jobs go with it.
    service.SetPrinterDeletedHook([&monitors, &jobs](const std::u16string& name) {
        if (monitors) monitors->DetachPrinter(name);
        jobs.PrinterDeleted(name);
    });
    IpcServer server(ServiceSocketPath(kSpoolerServiceName), handler);
    if (DWORD e = server.Start()) return std::fprintf(stderr, "spoolerd: cannot listen (error %u)\n", e), 1;
    if (notify >= 0) {
        (void)!write(notify, "ready\n", 6);
        close(notify);
    }
    int received = 0;
    sigwait(&stop, &received);
    server.Stop();
    // The ports close while the monitors can still reach the service.
    service.SetPrinterAddedHook({});
    service.SetPrinterDeletedHook({});
    monitors.reset();
    SetSpoolerTransport(nullptr);
    return 0;
}
