// QRNLM.dll: the language monitor's exports. The spooler gets its function
// table from InitializePrintMonitor; each entry but OpenPortEx takes the
// port handle OpenPortEx handed out and calls the port object's method.
#include "Platform/module/Module.h"
#include "Platform/spooler/Winsplp.h"
#include "Windows/LanguageMonitor/LmPort.h"

namespace {

// The handle written on success is the port object's address, registered in the process's port
// table; each other entry looks it up there.
BOOL WINAPI LmOpenPortEx(LPWSTR portName, LPWSTR printerName, PHANDLE handle, MONITOR* portMonitor) {
    return LmPort::OpenPortEx(portName, printerName, handle, portMonitor);
}

BOOL WINAPI LmStartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo) {
    // The shared reference keeps the port alive for the whole call, even if a ClosePort on another
    // thread erases it from the table meanwhile; a handle not in the table answers FALSE.
    auto p = LmPort::FromHandle(port);
    return p ? p->StartDocPort(printerName, jobId, level, docInfo) : FALSE;
}

BOOL WINAPI LmWritePort(HANDLE port, LPBYTE buffer, DWORD count, LPDWORD written) {
    auto p = LmPort::FromHandle(port);
    return p ? p->WritePort(buffer, count, written) : FALSE;
}

BOOL WINAPI LmReadPort(HANDLE port, LPBYTE buffer, DWORD count, LPDWORD read) {
    auto p = LmPort::FromHandle(port);
    return p ? p->ReadPort(buffer, count, read) : FALSE;
}

BOOL WINAPI LmEndDocPort(HANDLE port) {
    auto p = LmPort::FromHandle(port);
    return p ? p->EndDocPort() : FALSE;
}

BOOL WINAPI LmClosePort(HANDLE port) {
    auto p = LmPort::FromHandle(port);
    // When the close succeeds the table lets go of the port, so `p` may hold the last reference
    // and the port's destructor then runs as this function returns.
    return p ? p->ClosePort() : FALSE;
}

BOOL WINAPI LmGetPrinterDataFromPort(HANDLE port, DWORD controlId, LPWSTR valueName, LPWSTR inBuffer, DWORD inSize,
                                     LPWSTR outBuffer, DWORD outSize, LPDWORD returned) {
    auto p = LmPort::FromHandle(port);
    return p ? p->GetPrinterDataFromPort(controlId, valueName, inBuffer, inSize, outBuffer, outSize, returned)
             : FALSE;
}

// Positional: the pointers must follow the field order of MONITOR, whose size leads the table; a
// null entry is a function the spooler does not get from this monitor.
MONITOREX g_monitor = {
    sizeof(MONITOR),
    {
        nullptr,  // EnumPorts
        nullptr,  // OpenPort
        &LmOpenPortEx,
        &LmStartDocPort,
        &LmWritePort,
        &LmReadPort,
        &LmEndDocPort,
        &LmClosePort,
        nullptr,  // AddPort
        nullptr,  // AddPortEx
        nullptr,  // ConfigurePort
        nullptr,  // DeletePort
        &LmGetPrinterDataFromPort,
        nullptr,  // SetPortTimeOuts
        nullptr,  // XcvOpenPort
        nullptr,  // XcvDataPort
        nullptr,  // XcvClosePort
    },
};

}  // namespace

extern "C" QRN_EXPORT LPMONITOREX WINAPI InitializePrintMonitor(LPWSTR /*registryRoot*/) { return &g_monitor; }

extern "C" QRN_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
