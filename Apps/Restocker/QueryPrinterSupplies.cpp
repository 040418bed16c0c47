// Reading a printer's pack state for the supplies ordering program.
#include "Apps/Restocker/QueryPrinterSupplies.h"

#include "Common/Headers/DeviceId.h"
#include "Common/Headers/PrinterConfiguration.h"
#include "Common/Headers/PrinterData.h"
#include "Platform/base/Format.h"

namespace {

constexpr size_t kUnitCodeChars = 254;

}  // namespace

bool QueryPrinterSupplies(const WCHAR* printerName, std::string& unitCode, std::string& remainingText,
                          uint16_t& remaining, std::string& capacityText, uint16_t& capacity) {
    PrinterData data(printerName);
    PrinterConfiguration config;
    if (!data.LoadConfiguration(config)) return false;

    // The printer counts as found once its model is known, whatever its
    // device ID says of the pack. The ID is read whole: the pack's values may
    // stand anywhere in it, however long it is.
    std::string text;
    DeviceId deviceId;
    const bool parsed = data.GetDeviceId(text) == 0 && deviceId.Parse(text.c_str());
    int16_t prints = 0;
    int16_t packSize = 0;
    char serial[kUnitCodeChars + 1] = {};
    if (parsed) {
        deviceId.GetPrintsRemaining(&prints);
        deviceId.GetCapacity(&packSize);
        if (!deviceId.GetSerialNumber(serial, sizeof serial)) serial[0] = 0;
    }
    // The device's counts are 16 bits wide and never negative.
    remaining = static_cast<uint16_t>(prints);
    capacity = static_cast<uint16_t>(packSize);
    unitCode = serial;
    remainingText = FormatA("%.2d", {unsigned{remaining}});
    capacityText = FormatA("%.2d", {unsigned{capacity}});
    return true;
}
