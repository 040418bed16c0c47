// The status page's test page: the one call through which the page prints
// the test print program's page, synchronously, on the named printer (1
// printed, 0 not).
#pragma once

#include <functional>

#include "Platform/base/WinTypes.h"

int PrintStatusPageTestPage(const WCHAR* printerName);

// For tests: replaces the printer of the test page (null restores the test
// print program's).
using TestPagePrinter = std::function<int(const WCHAR* printerName)>;
void SetTestPagePrinter(TestPagePrinter printer);
