// Device ID -> identifier file -> printer-model file.
#include "Common/Headers/ConfigurationLookup.h"

#include <memory>

#include "Common/Headers/DeviceId.h"
#include "Common/Headers/XmlParser.h"
#include "Common/Source/PrinterStates/IdFileRootState.h"
#include "Common/Source/PrinterStates/ModelFileRootState.h"

namespace {

// The manufacturer and model are copied into buffers of this size.
constexpr size_t kNameBuffer = 255;

}  // namespace

// Names become ids through the identifier file, which is matched exactly with std::map::find, so
// case counts. The printer is then looked up by both ids in the model file. Only
// FindPrinterConfiguration writes `config`, and only on a match, so every failure leaves it as it
// was.
bool LoadPrinterConfiguration(const XmlFileSource& modelFile, const XmlFileSource& idFile,
                              const std::string& manufacturer, const std::string& model,
                              PrinterConfiguration& config) {
    std::map<std::string, int> vendorIds;
    std::map<std::string, int> productIds;
    if (!LoadPrinterIds(idFile, vendorIds, productIds)) return false;
    const auto vendor = vendorIds.find(manufacturer);
    const auto product = productIds.find(model);
    if (vendor == vendorIds.end() || product == productIds.end()) return false;
    return FindPrinterConfiguration(modelFile, vendor->second, product->second, config);
}

bool LoadPrinterIds(const XmlFileSource& idFile, std::map<std::string, int>& vendorIds,
                    std::map<std::string, int>& productIds) {
    // Clearing first makes a good load replace whatever the maps held.
    vendorIds.clear();
    productIds.clear();
    bool parsed = false;
    try {
        parsed = XmlParser().Parse(idFile, std::make_unique<IdFileRootState>(vendorIds, productIds));
    } catch (...) {
        parsed = false;
    }
    // Names committed before a failure are of no use to anyone.
    if (!parsed) {
        vendorIds.clear();
        productIds.clear();
    }
    return parsed;
}

bool FindPrinterConfiguration(const XmlFileSource& modelFile, int vendorId, int productId,
                              PrinterConfiguration& config) {
    PrinterConfigurationList list;
    if (!LoadPrinterConfigurations(modelFile, list)) return false;
    // The list keeps file order, so the first printer with both ids wins and later ones with the
    // same ids are never reached.
    for (auto& candidate : list) {
        if (candidate.vendorId == vendorId && candidate.productId == productId) {
            // Moved in whole from a finished copy: the record is never left half assigned.
            config = std::move(candidate);
            return true;
        }
    }
    return false;
}

bool LoadPrinterConfigurations(const XmlFileSource& modelFile, PrinterConfigurationList& list) {
    // Cleared first, so a good load replaces the old list.
    list.clear();
    bool parsed = false;
    try {
        parsed = XmlParser().Parse(modelFile, std::make_unique<ModelFileRootState>(list));
    } catch (...) {
        parsed = false;
    }
    // The printers that ended before a failure are of no use to anyone.
    if (!parsed) list.clear();
    return parsed;
}

// A null ID, an ID that does not parse, or a maker or model that cannot be copied into its
// 255-character buffer each give false before either file is read.
bool LoadPrinterConfigurationForDeviceId(const char* deviceId, const XmlFileSource& modelFile,
                                         const XmlFileSource& idFile, PrinterConfiguration& config) {
    if (deviceId == nullptr) return false;
    DeviceId parsed;
    if (!parsed.Parse(deviceId)) return false;
    char manufacturer[kNameBuffer];
    char model[kNameBuffer];
    if (!parsed.GetManufacturer(manufacturer, sizeof manufacturer) || !parsed.GetModel(model, sizeof model)) {
        return false;
    }
    // Any exception from the lookup is turned into false.
    try {
        return LoadPrinterConfiguration(modelFile, idFile, manufacturer, model, config);
    } catch (...) {
        return false;
    }
}
