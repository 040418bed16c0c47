// devicesd: the machine's device service behind its socket,
// <MachineRoot()>/run/devices.sock, serving the simulated printer (plugged
// in at its device path), and a simulated camera while its controls have one
// plugged in, until SIGTERM or SIGINT.
//   devicesd [--notify-fd N]   writes "ready\n" to descriptor N once it listens
// With QRN_PRINTER_RECEIVED set, the printer appends every byte it takes to that file. The
// printer keeps the phone list the host stores in <MachineRoot()>/devices.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Machine/desktop/DesktopService.h"
#include "Machine/devices/service/DeviceServer.h"
#include "Machine/ipc/IpcServer.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/ipc/UnixSocketAddress.h"

int main(int argc, char** argv) {
    int notify = -1;
    if (argc == 3 && std::strcmp(argv[1], "--notify-fd") == 0) notify = std::atoi(argv[2]);
    else if (argc != 1) return std::fprintf(stderr, "usage: devicesd [--notify-fd N]\n"), 2;

    // Blocked before any thread starts, so every thread leaves them to sigwait.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    DeviceService service;
    service.ReleaseLeftoverCardDrives();
    Printer::SimPrinterConfig config;
    if (const char* received = std::getenv("QRN_PRINTER_RECEIVED"); received && *received) config.receivedFile = received;
    // What the host stores in the printer outlives this process, as a printer's memory does.
    config.memoryFile = MachineRoot() / "devices" / ("printer-" + config.serialNumber + ".memory");
    auto printer = Printer::SimPrinter::Create(config);
    printer->Plug();
    service.SetPrinter(printer);
    DeviceServer handler(service);
    IpcServer server(ServiceSocketPath(kDeviceServiceName), handler);
    if (DWORD e = server.Start()) return std::fprintf(stderr, "devicesd: cannot listen (error %u)\n", e), 1;
    DesktopService desktop;
    IpcServer desktopServer(ServiceSocketPath(kDesktopServiceName), desktop);
    if (DWORD e = desktopServer.Start()) return std::fprintf(stderr, "devicesd: no desktop endpoint (error %u)\n", e), 1;
    if (notify >= 0) {
        (void)!write(notify, "ready\n", 6);
        close(notify);
    }
    int received = 0;
    sigwait(&stop, &received);
    desktopServer.Stop();
    server.Stop();
    printer->Unplug();
    return 0;
}
