// Which configured printer model a printer is: its device ID's maker and
// model texts map through the identifier file to USB ids, and the
// printer-model file holds the configuration with those ids. Nothing is
// cached; every lookup reads both files again. A false result leaves the
// caller's configuration record as it was.
#pragma once

#include <map>
#include <string>

#include "Common/Headers/PrinterConfiguration.h"
#include "Common/Headers/XmlFileSource.h"

// The configuration of the model that `manufacturer` and `model` (exact,
// case-sensitive names of the identifier file) name.
bool LoadPrinterConfiguration(const XmlFileSource& modelFile, const XmlFileSource& idFile,
                              const std::string& manufacturer, const std::string& model,
                              PrinterConfiguration& config);

// The identifier file's maker names -> vendor ids and model names -> product
// ids. On false both maps are left empty.
bool LoadPrinterIds(const XmlFileSource& idFile, std::map<std::string, int>& vendorIds,
                    std::map<std::string, int>& productIds);

// The first configuration of the model file with both ids.
bool FindPrinterConfiguration(const XmlFileSource& modelFile, int vendorId, int productId,
                              PrinterConfiguration& config);

// Every configuration of the model file in file order. On false the list is
// left empty.
bool LoadPrinterConfigurations(const XmlFileSource& modelFile, PrinterConfigurationList& list);

// The configuration of the printer whose device-ID string is `deviceId`
// (MFG: and MDL: required, each at most 254 characters): the part of the
// printer driver data's lookup that follows reading DEVICE_ID and building
// the two file paths.
bool LoadPrinterConfigurationForDeviceId(const char* deviceId, const XmlFileSource& modelFile,
                                         const XmlFileSource& idFile, PrinterConfiguration& config);
