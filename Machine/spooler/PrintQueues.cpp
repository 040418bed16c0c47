// The daemon's print queues.
#include "Machine/spooler/PrintQueues.h"

#include <vector>

#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/spooler/UsbPortMonitor.h"
#include "Platform/base/WinError.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/FileApi.h"

namespace {

// The printers the device service serves now take the USB ports in the
// order it lists them.
void BindUsbPorts(const std::shared_ptr<IpcTransport>& devices) {
    std::vector<std::u16string> paths;
    // With a null transport `paths` stays empty, so no port is bound and only ports bound
    // elsewhere in the process stay usable.
    if (devices) ConnectRemoteDevices(devices, paths);
    for (size_t i = 0; i < paths.size(); ++i) {
        // The position in the service's list gives the port name, padded to three digits: index 0
        // gives "USB001" and index 8 gives "USB009".
        const std::u16string port = u"USB" + std::u16string(i < 9 ? u"00" : u"0") + std::u16string(1, u'1' + i);
        UsbPortMonitor::BindPort(port, paths[i]);
    }
}

bool LanguageMonitorInstalled() {
    WCHAR system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    // A zero answer is a failure, and an answer of MAX_PATH or more is the size the path would
    // need; either one counts as "not installed" rather than a truncated path.
    if (n == 0 || n >= MAX_PATH) return false;
    const std::u16string monitor = std::u16string(WideView(system)) + u"\\" + kLanguageMonitorDll;
    // The check is for existence only: any attributes at all pass.
    return GetFileAttributesW(monitor.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The prefix is compared without case, so "usb002" counts; a name shorter than three characters
// never does.
bool IsUsbPort(std::u16string_view port) { return port.size() >= 3 && EqualsNoCase(port.substr(0, 3), u"USB"); }

}  // namespace

size_t StartPrintQueues(SpoolerService& service, MonitorHost& host, std::shared_ptr<IpcTransport> devices) {
    BindUsbPorts(devices);
    // Ports are bound before this check, so the device bindings hold even when no printer can be
    // attached and the answer is 0.
    if (!LanguageMonitorInstalled()) return 0;
    std::vector<PrinterRecord> printers;
    // A nonzero answer from EnumPrinters ends the start with nothing attached. Level 2 records are
    // asked for because they carry the port name.
    if (service.EnumPrinters(SpoolerCaller{}, 0x00000002 /* PRINTER_ENUM_LOCAL */, std::nullopt, 2, printers)) return 0;
    size_t attached = 0;
    for (const auto& p : printers) {
        if (!IsUsbPort(p.portName)) continue;
        // A printer that fails to attach is not counted and does not stop the others.
        if (host.AttachPrinter(p.name, p.portName, kLanguageMonitorDll, UsbPortMonitor::Table()) == ERROR_SUCCESS)
            ++attached;
    }
    return attached;
}

DWORD AttachAddedPrinter(MonitorHost& host, const std::shared_ptr<IpcTransport>& devices, const std::u16string& name,
                         const std::u16string& port) {
    // Printers on other ports need no language monitor, so they succeed with nothing done.
    if (!IsUsbPort(port)) return ERROR_SUCCESS;
    if (!LanguageMonitorInstalled()) return ERROR_MOD_NOT_FOUND;
    // The device may have come since the daemon started.
    BindUsbPorts(devices);
    return host.AttachPrinter(name, port, kLanguageMonitorDll, UsbPortMonitor::Table());
}
