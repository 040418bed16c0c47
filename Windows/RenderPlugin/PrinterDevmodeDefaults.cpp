// Reading the private block's defaults from the driver data.
#include "Windows/RenderPlugin/PrinterDevmodeDefaults.h"

#include "Common/Headers/PrinterData.h"

namespace {

// Longer than either field, so that a name that does not fit is told from
// one that does.
constexpr int kNameBuffer = 1024;

}  // namespace

DevmodeDefaults ReadPrinterDevmodeDefaults(HANDLE printer) {
    DevmodeDefaults defaults;
    if (!printer) return defaults;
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
