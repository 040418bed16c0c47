// The status page's test page: the one call through which the page prints
// the test print program's page, synchronously, on the named printer (1
// printed, 0 not). TestPagePrinter.cpp, which QRNUI.dll links, prints it;
// the sheet tests that run the pages in-process link a printer of their own
// in its place, to see what the page asks for.
#pragma once

#include "Platform/base/WinTypes.h"

int PrintStatusPageTestPage(const WCHAR* printerName);
