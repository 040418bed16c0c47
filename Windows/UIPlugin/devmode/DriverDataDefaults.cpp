// DEVMODE defaults from the driver data.
#include "Windows/UIPlugin/devmode/DriverDataDefaults.h"

#include "Common/Headers/PrinterData.h"

namespace {

// Longer than either name field, so a name that does not fit is seen whole.
constexpr int kNameBuffer = 512;

}  // namespace

DevmodeDefaults ReadDevmodeDefaults(HANDLE printer) {
    DevmodeDefaults defaults;
    PrinterData data(printer);
    int number = 0;
    if (data.GetCcIndex(&number) == 0 && number >= 0) defaults.ccIndex = static_cast<DWORD>(number);
    char name[kNameBuffer] = {};
    if (data.GetCcFilter(name, kNameBuffer) == 0) defaults.ccFilter = name;
    if (data.GetCcFilterData(name, kNameBuffer) == 0) defaults.ccFilterData = name;
    number = 0;
    if (data.GetImageSize(&number) == 0) defaults.imageSize = static_cast<DWORD>(number);
    return defaults;
}
