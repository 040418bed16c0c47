// What the print spooler and its monitors pass each other: the function
// table a port monitor or a language monitor hands the spooler, and the
// device control code a port monitor answers with the printer's IEEE 1284
// device ID. A language monitor sits between the spooler and a port monitor:
// the spooler gives it the port monitor's table at OpenPortEx, and it calls
// the port monitor through that table with the port monitor's own handles.
#pragma once

#include "Platform/base/WinTypes.h"

using HWND = struct HWND__*;
using ACCESS_MASK = DWORD;

// Port time-outs as a serial port takes them; no monitor of this system sets
// any, the table only keeps the slot.
struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

// A monitor's entries, in the order the spooler expects them. An entry a
// monitor does not offer is null. Every entry but EnumPorts, OpenPort,
// OpenPortEx, AddPort(Ex), ConfigurePort, DeletePort and XcvOpenPort takes
// the port handle that the monitor's OpenPort or OpenPortEx handed out.
struct MONITOR {
    BOOL(WINAPI* pfnEnumPorts)(LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                               LPDWORD pcReturned);
    BOOL(WINAPI* pfnOpenPort)(LPWSTR pName, PHANDLE pHandle);
    // A language monitor's open: the port below is opened through the port
    // monitor's table `pMonitor`, which the language monitor copies.
    BOOL(WINAPI* pfnOpenPortEx)(LPWSTR pPortName, LPWSTR pPrinterName, PHANDLE pHandle, MONITOR* pMonitor);
    BOOL(WINAPI* pfnStartDocPort)(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
    BOOL(WINAPI* pfnWritePort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
    BOOL(WINAPI* pfnReadPort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);
    BOOL(WINAPI* pfnEndDocPort)(HANDLE hPort);
    BOOL(WINAPI* pfnClosePort)(HANDLE hPort);
    BOOL(WINAPI* pfnAddPort)(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
    BOOL(WINAPI* pfnAddPortEx)(LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName);
    BOOL(WINAPI* pfnConfigurePort)(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
    BOOL(WINAPI* pfnDeletePort)(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
    // With a value name: a value of the printer's data that the monitor
    // answers live. Without one: the device control code `ControlID` with
    // its input and output, sent to the port.
    BOOL(WINAPI* pfnGetPrinterDataFromPort)(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer,
                                            DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer,
                                            LPDWORD lpcbReturned);
    BOOL(WINAPI* pfnSetPortTimeOuts)(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD reserved);
    BOOL(WINAPI* pfnXcvOpenPort)(LPCWSTR pszObject, ACCESS_MASK GrantedAccess, PHANDLE phXcv);
    DWORD(WINAPI* pfnXcvDataPort)(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                                  PBYTE pOutputData, DWORD cbOutputData, PDWORD pcbOutputNeeded);
    BOOL(WINAPI* pfnXcvClosePort)(HANDLE hXcv);
};
using LPMONITOR = MONITOR*;

// Entries of the table.
constexpr size_t kMonitorEntries = 17;
static_assert(sizeof(MONITOR) == kMonitorEntries * sizeof(void (*)()));

// What a monitor's InitializePrintMonitor returns: the table and its size.
// dwMonitorSize is sizeof(MONITOR) of the platform, which is what the
// spooler checks a table against (17 entries of a code pointer each).
struct MONITOREX {
    DWORD dwMonitorSize;
    MONITOR Monitor;
};
using LPMONITOREX = MONITOREX*;

// The export a monitor DLL offers the spooler. The registry root names the
// monitor's key; a monitor may ignore it.
using PFN_InitializePrintMonitor = LPMONITOREX(WINAPI*)(LPWSTR pRegistryRoot);
constexpr const char* kInitializePrintMonitorExport = "InitializePrintMonitor";

// Device control code of the parallel and USB printer ports: the output
// receives the printer's IEEE 1284 device ID as text (no length prefix, no
// terminator); the bytes returned count the text.
constexpr DWORD IOCTL_PAR_QUERY_DEVICE_ID = 0x0016000C;
