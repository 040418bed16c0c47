// What the supplies ordering program learns from a printer: its unit code
// and the prints remaining on the pack and the pack's capacity, as numbers
// and as "%.2d" texts (at least two digits: 7 gives "07").
#pragma once

#include <cstdint>
#include <string>

#include "Platform/base/WinTypes.h"

// True for a printer whose model the configuration files know, with the
// values from its DEVICE_ID (0 and empty for what the ID lacks, a unit code
// longer than 254 characters read as empty). False, with every output
// untouched, for any other printer.
bool QueryPrinterSupplies(const WCHAR* printerName, std::string& unitCode, std::string& remainingText,
                          uint16_t& remaining, std::string& capacityText, uint16_t& capacity);
