// A printer handle owned for a scope: opened by name with the access it
// asks for, or taken over from the call that gave it (AddPrinterW), and
// closed when it goes. A printer that cannot be opened leaves it null with
// the last error of OpenPrinterW.
#pragma once

#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"
#include "Platform/spooler/Winspool.h"

class PrinterHandle {
public:
    PrinterHandle(LPCWSTR name, DWORD access) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        if (!OpenPrinterW(name, &m_handle, &defaults)) m_handle = nullptr;
    }
    PrinterHandle(std::u16string_view name, DWORD access) : PrinterHandle(std::u16string(name).c_str(), access) {}
    explicit PrinterHandle(HANDLE handle) : m_handle(handle) {}
    ~PrinterHandle() {
        if (m_handle) ClosePrinter(m_handle);
    }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};
