// A test page printer a test may replace, linked into the in-process sheet
// tests in place of the plug-in's.
#include "Windows/UIPlugin/TestPagePrinterTesting.h"

#include <mutex>
#include <utility>

#include "Apps/QRNTPA/testpage/PrintTestPage.h"

namespace {

std::mutex& PrinterMutex() {
    static std::mutex m;
    return m;
}

TestPagePrinter& Printer() {
    static TestPagePrinter printer;
    return printer;
}

}  // namespace

int PrintStatusPageTestPage(const WCHAR* printerName) {
    TestPagePrinter printer;
    {
        std::lock_guard lock(PrinterMutex());
        printer = Printer();
    }
    return printer ? printer(printerName) : PrintTestPage(printerName);
}

void SetTestPagePrinter(TestPagePrinter printer) {
    std::lock_guard lock(PrinterMutex());
    Printer() = std::move(printer);
}
