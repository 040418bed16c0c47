// Sending the reminder flag to the printers of the model.
#include "Apps/Vigilo/ReminderFlagSender.h"

#include "Platform/base/DebugOutput.h"
#include "Platform/devices/InterfaceDetail.h"
#include "Platform/devices/SetupApi.h"
#include "Platform/devices/UsbPrint.h"
#include "Platform/fs/FileApi.h"
#include "Windows/CoInstaller/VendorCommand.h"

namespace {

// The interface paths of the present USB printer interfaces, at most
// kMaxReminderPaths; nullopt when a detail cannot be read.
std::optional<std::vector<std::u16string>> PrinterInterfacePaths(HDEVINFO set) {
    // Interfaces are read by index until SetupDiEnumDeviceInterfaces fails, which ends the list.
    std::vector<std::u16string> paths;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, index, &interfaceData);
         ++index) {
        const auto detail = ReadInterfaceDetail(set, interfaceData);
        // One unreadable detail drops the whole list, so nothing is sent to any printer.
        if (!detail) return std::nullopt;
        const std::u16string path = InterfaceDetailPath(*detail);
        // Written before the limits are applied, so the debugger output lists skipped paths too.
        OutputDebugStringW(path.c_str());
        // The limits skip rather than stop. Enumeration goes on past ten paths, and a path over
        // 259 characters is dropped, never shortened.
        if (paths.size() < kMaxReminderPaths && path.size() <= kMaxReminderPathLength) paths.push_back(path);
    }
    return paths;
}

}  // namespace

bool IsModelPrinterPath(std::u16string_view path) {
    // Both ids must appear, matched case-sensitively as lowercase text.
    return path.find(u"vid_7a51") != std::u16string_view::npos && path.find(u"pid_6c02") != std::u16string_view::npos;
}

void SendReminderFlag(bool dontRemind) {
    // Only USB printer interfaces that are present now.
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return;
    const auto paths = PrinterInterfacePaths(set);
    if (paths) {
        const VendorCommand command = VendorCommand::ReminderFlag(dontRemind);
        for (const auto& path : *paths) {
            if (!IsModelPrinterPath(path)) continue;
            // Opened for read and write with share mode 0, that is, asking for sole access.
            HANDLE printer = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (printer == INVALID_HANDLE_VALUE) continue;
            // The outcome is not checked; the next printer is tried either way.
            SendVendorCommand(printer, command);
            CloseHandle(printer);
        }
    }
    // Reached whether or not the paths could be read, so the list is always freed.
    SetupDiDestroyDeviceInfoList(set);
}
