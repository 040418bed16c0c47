// Finding a device's print queue by its PnP data.
#include "Platform/spooler/DeviceQueue.h"

#include <cstring>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/spooler/PrinterHandle.h"
#include "Platform/spooler/Winspool.h"

namespace {

// Cap on the bytes of the instance id read from printer data. The local buffer holds one extra
// WCHAR.
constexpr DWORD kInstanceIdBytes = 2048;

}  // namespace

std::optional<std::u16string> FindPrintQueueOfDevice(std::u16string_view instanceId, DWORD access) {
    DWORD needed = 0, returned = 0;
    // First call is a size query with no buffer. Anything other than failing with
    // ERROR_INSUFFICIENT_BUFFER ends the search with nullopt, including a success that needs no
    // bytes.
    if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    std::vector<BYTE> buffer(needed);
    // A failure of the second call also gives nullopt.
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned)) return std::nullopt;
    for (DWORD i = 0; i < returned; ++i) {
        PRINTER_INFO_2W info;
        // Copies each record out with memcpy instead of casting, so the buffer's alignment does
        // not matter. Its string pointers still point into buffer.
        std::memcpy(&info, buffer.data() + i * sizeof info, sizeof info);
        PrinterHandle printer(info.pPrinterName, access);
        if (!printer.get()) continue;
        // One character more than the data may fill: the text always ends.
        WCHAR value[kInstanceIdBytes / sizeof(WCHAR) + 1] = {};
        DWORD type = 0, size = 0;
        // A value is compared only when the read succeeded, and its registry type is not checked.
        // The zeroed extra character bounds WideView when the data fills the cap without a
        // terminator.
        if (GetPrinterDataExW(printer.get(), kPnPDataKey, kDeviceInstanceIdValue, &type, reinterpret_cast<BYTE*>(value),
                              kInstanceIdBytes, &size) == ERROR_SUCCESS &&
            EqualsNoCase(WideView(value), instanceId))
            return std::u16string(WideView(info.pPrinterName));
    }
    return std::nullopt;
}
