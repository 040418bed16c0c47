// The status page's test page.
#include "Windows/UIPlugin/TestPagePrinter.h"

#include <mutex>
#include <utility>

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
    if (printer) return printer(printerName);
    // FIXME: prints nothing until the test page of the test print program
    // (PrintTestPage) is linked into the plug-in.
    return 0;
}

void SetTestPagePrinter(TestPagePrinter printer) {
    std::lock_guard lock(PrinterMutex());
    Printer() = std::move(printer);
}
