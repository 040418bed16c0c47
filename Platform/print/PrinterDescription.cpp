// The printer's page.
#include "Platform/print/PrinterDescription.h"

// Landscape gives 1856 × 1248 pixels; any other value gives 1248 × 1856.
SIZE PrinterPageSize(SHORT orientation) {
    using namespace PrinterDescription;
    return orientation == DMORIENT_LANDSCAPE ? SIZE{kPageHeight, kPageWidth} : SIZE{kPageWidth, kPageHeight};
}

// The resolution and physical size come from the page for that orientation. With zero offsets and
// the physical size equal to the resolution, a page is printable edge to edge.
DeviceCaps PrinterDeviceCaps(SHORT orientation) {
    const SIZE page = PrinterPageSize(orientation);
    DeviceCaps caps;
    caps.horzRes = page.cx;
    caps.vertRes = page.cy;
    caps.logPixelsX = PrinterDescription::kResolution;
    caps.logPixelsY = PrinterDescription::kResolution;
    caps.bitsPixel = 24;
    caps.planes = 1;
    caps.technology = DT_RASPRINTER;
    // The page bleeds: the printable area is the whole sheet.
    caps.physicalWidth = page.cx;
    caps.physicalHeight = page.cy;
    caps.physicalOffsetX = 0;
    caps.physicalOffsetY = 0;
    return caps;
}

// Only orientation and copies are flagged in dmFields. Colour, print quality and Y resolution are
// filled in but not flagged, so a merge taking this as its change would skip them.
DEVMODEW DefaultPrinterDevmode() {
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_ORIENTATION | DM_COPIES;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmCopies = 1;
    dm.dmColor = DMCOLOR_COLOR;
    dm.dmPrintQuality = PrinterDescription::kResolution;
    dm.dmYResolution = PrinterDescription::kResolution;
    return dm;
}
