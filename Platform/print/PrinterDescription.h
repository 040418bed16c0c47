// What the printer's driver description says about the page: the one paper
// the printer takes, in device pixels at its resolution (the planes of the
// job stream), portrait or turned a quarter for landscape documents. Both
// sides of printing use it: the printer DC an application draws on, and the
// driver core's surface in the spooler.
#pragma once

#include "Platform/gdi/DeviceContext.h"
#include "Platform/spooler/DevMode.h"

namespace PrinterDescription {

inline constexpr int kPageWidth = 1248;   // pixels across a portrait page
inline constexpr int kPageHeight = 1856;  // pixels down a portrait page
inline constexpr int kResolution = 300;   // dots per inch, both ways
// The most copies of a page a document may ask for.
inline constexpr SHORT kMaxCopies = 99;

}  // namespace PrinterDescription

// The page in device pixels for an orientation (DMORIENT_LANDSCAPE swaps
// the sides; any other value is portrait).
SIZE PrinterPageSize(SHORT orientation);

// What GetDeviceCaps answers on a printer DC of that orientation.
DeviceCaps PrinterDeviceCaps(SHORT orientation);

// The DEVMODE of a printer that has none stored: portrait, one copy, no
// driver data behind it.
DEVMODEW DefaultPrinterDevmode();
