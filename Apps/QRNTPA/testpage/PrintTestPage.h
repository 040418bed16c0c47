// The printer's test page: colour bands and bars, colour patches, two grey
// scales, registration marks, black blocks and lines, the product name, the
// printer's firmware version and unit code from its device ID, the supplies
// web address and the logo of the language pack, drawn through GDI on the
// printer's device context. Used by the test print program and by the
// driver's status page, in whatever process shows it: it shows nothing,
// returns once the page is in the spooler, and leaves no window, printer
// handle or device context behind.
#pragma once

#include "Platform/base/WinTypes.h"
#include "Platform/gdi/GdiTypes.h"

// 1 when the document was started, the page drawn and handed to the
// spooler; 0 when the printer, its settings, the device context or the
// document could not be set up, or the spooler refused the page.
int PrintTestPage(const WCHAR* printerName);

// Fills (x, y) to (x + width, y + height), right and bottom edges excluded,
// with a new solid brush of RGB(red, green, blue), deleted again afterwards.
void FillColorRect(HDC dc, int x, int y, int width, int height, BYTE red, BYTE green, BYTE blue);
