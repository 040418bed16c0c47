// The status page's test page: the test print program's page.
#include "Windows/UIPlugin/TestPagePrinter.h"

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
