// The device installer's run after `machine printer plug`.
#include "Machine/tool/PrinterPlug.h"

#include <ostream>
#include <vector>

#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/devinstall/DeviceInstaller.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/spooler/Winspool.h"

namespace {

// The call asks only how much room the local printers need: success (there is nothing to list) or
// ERROR_INSUFFICIENT_BUFFER (there is something to list) both mean the spooler answered; any other
// error means it did not.
bool SpoolerRuns() {
    DWORD needed = 0, returned = 0;
    if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned)) return true;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace

int InstallPluggedPrinters(const std::shared_ptr<IpcTransport>& devices, std::ostream& out, std::ostream& err) {
    std::vector<std::u16string> paths;
    // A nonzero result is the error from connecting; without the device service nothing can be
    // installed.
    if (DWORD e = ConnectRemoteDevices(devices, paths)) {
        err << "machine printer plug: the device service cannot be reached (error " << e << ")\n";
        return 1;
    }
    // From here on, the device installer works on the device service's tree.
    UseRemoteDeviceTree(devices);
    if (!SpoolerRuns()) {
        out << "printer: the spooler is not running, so the device installer leaves the printer for now\n";
        // A spooler that is down is not a failure: the command ends with status 0 and installs
        // nothing.
        return 0;
    }
    int status = 0;
    // A failed device does not stop the others; any failure makes the status 1.
    for (const auto& report : InstallNewPrinterDevices()) {
        if (report.error) {
            err << "machine printer plug: installing " << Utf16ToUtf8(report.deviceId) << " failed: " << report.message
                << " (error " << report.error << ")\n";
            status = 1;
            continue;
        }
        out << "printer: installed " << Utf16ToUtf8(report.deviceId) << " as the print queue \""
            << Utf16ToUtf8(report.queue) << "\"";
        for (const auto& c : report.coInstallers) out << ", co-installer " << Utf16ToUtf8(c);
        out << "\n";
    }
    return status;
}
