// The document sheet, shown as a program shows it before printing.
#include "Machine/tool/photo/PrintingPreferences.h"

#include "Machine/uihost/DriverUiHost.h"

std::vector<uint8_t> ChoosePreferences(const std::u16string& queue, const std::vector<uint8_t>& document,
                                       std::string& error) {
    HRESULT loadError = 0;
    // Load reports why the library could not be loaded through loadError, which goes into the
    // message as an unsigned number.
    auto host = DriverUiHost::Load(u"QRNUI.dll", &loadError);
    if (!host) {
        error = "the driver cannot load QRNUI.dll (error " + std::to_string(static_cast<uint32_t>(loadError)) + ")";
        return {};
    }
    const DriverUiHost::DocumentResult result = host->DocumentProperties(nullptr, queue, document);
    // Only a result of 1 counts as OK; any other value gives an empty answer.
    if (result.result != 1) {
        error = "the printing preferences were not accepted";
        return {};
    }
    return result.devmode;
}
