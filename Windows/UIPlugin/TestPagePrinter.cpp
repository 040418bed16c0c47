// The status page's test page: the test print program's page.
#include "Windows/UIPlugin/TestPagePrinter.h"

#include "Apps/QRNTPA/testpage/PrintTestPage.h"

int PrintStatusPageTestPage(const WCHAR* printerName) { return PrintTestPage(printerName); }
