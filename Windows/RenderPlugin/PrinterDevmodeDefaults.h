// The printer-wide defaults of the private DEVMODE block, read from the
// printer's driver data.
#pragma once

#include "Platform/base/WinTypes.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

// CC_INDEX (or the model's default table), CC_FILTER, CC_FILTER_DATA and
// IMAGE_SIZE of the printer behind `printer`; absent values stay absent.
// A name too long for its field is absent too: a cut name would name
// another file.
DevmodeDefaults ReadPrinterDevmodeDefaults(HANDLE printer);
