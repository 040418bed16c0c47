// The daemon's print queues.
#include "Machine/spooler/PrintQueues.h"

#include <vector>

#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/spooler/UsbPortMonitor.h"
#include "Platform/base/WinError.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/FileApi.h"

size_t StartPrintQueues(SpoolerService& service, MonitorHost& host, std::shared_ptr<IpcTransport> devices) {
    std::vector<std::u16string> paths;
    if (devices) ConnectRemoteDevices(devices, paths);
    // The printers take the USB ports in the order the device service lists them.
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::u16string port = u"USB" + std::u16string(i < 9 ? u"00" : u"0") + std::u16string(1, u'1' + i);
        UsbPortMonitor::BindPort(port, paths[i]);
    }

    WCHAR system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    const std::u16string monitor = std::u16string(WideView(system)) + u"\\" + kLanguageMonitorDll;
    if (GetFileAttributesW(monitor.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;

    std::vector<PrinterRecord> printers;
    if (service.EnumPrinters(SpoolerCaller{}, 0x00000002 /* PRINTER_ENUM_LOCAL */, std::nullopt, 2, printers)) return 0;
    size_t attached = 0;
    for (const auto& p : printers) {
        if (p.portName.size() < 3 || !EqualsNoCase(std::u16string_view(p.portName).substr(0, 3), u"USB")) continue;
        if (host.AttachPrinter(p.name, p.portName, kLanguageMonitorDll, UsbPortMonitor::Table()) == ERROR_SUCCESS)
            ++attached;
    }
    return attached;
}
