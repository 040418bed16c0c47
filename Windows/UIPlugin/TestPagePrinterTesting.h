// The test page printer of the in-process sheet tests (TestPagePrinter.h):
// the test print program's page, until a test puts a printer of its own in
// its place.
#pragma once

#include <functional>

#include "Windows/UIPlugin/TestPagePrinter.h"

// Null gives the test print program's page back.
using TestPagePrinter = std::function<int(const WCHAR* printerName)>;
void SetTestPagePrinter(TestPagePrinter printer);
