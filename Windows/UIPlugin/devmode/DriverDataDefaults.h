// The printer-wide defaults of a new private DEVMODE block, from the
// printer's driver data: one reader for both plug-ins.
#pragma once

#include "Platform/base/WinTypes.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

// CC_INDEX (with the model's default table when it was never stored),
// CC_FILTER, CC_FILTER_DATA and IMAGE_SIZE of the printer; what can't be
// read stays absent. Names too long for their fields come back whole, so
// that the block refuses them rather than keeping a cut name.
DevmodeDefaults ReadDevmodeDefaults(HANDLE printer);
