// Printer change notifications: a waitable handle on a printer or the print
// server that is signalled when something the filter names changes, and the
// information of what changed, collected by the spooler service.
#pragma once

#include "Platform/base/WinTypes.h"

// Change bits (the filter, and the change word FindNext reports).
constexpr DWORD PRINTER_CHANGE_ADD_PRINTER = 0x00000001;
constexpr DWORD PRINTER_CHANGE_SET_PRINTER = 0x00000002;
constexpr DWORD PRINTER_CHANGE_DELETE_PRINTER = 0x00000004;
constexpr DWORD PRINTER_CHANGE_FAILED_CONNECTION_PRINTER = 0x00000008;
constexpr DWORD PRINTER_CHANGE_PRINTER = 0x000000FF;
constexpr DWORD PRINTER_CHANGE_ADD_JOB = 0x00000100;
constexpr DWORD PRINTER_CHANGE_SET_JOB = 0x00000200;
constexpr DWORD PRINTER_CHANGE_DELETE_JOB = 0x00000400;
constexpr DWORD PRINTER_CHANGE_WRITE_JOB = 0x00000800;
constexpr DWORD PRINTER_CHANGE_JOB = 0x0000FF00;
constexpr DWORD PRINTER_CHANGE_ADD_FORM = 0x00010000;
constexpr DWORD PRINTER_CHANGE_FORM = 0x00070000;
constexpr DWORD PRINTER_CHANGE_ADD_PORT = 0x00100000;
constexpr DWORD PRINTER_CHANGE_PORT = 0x00700000;
constexpr DWORD PRINTER_CHANGE_ADD_PRINT_PROCESSOR = 0x01000000;
constexpr DWORD PRINTER_CHANGE_PRINT_PROCESSOR = 0x07000000;
constexpr DWORD PRINTER_CHANGE_ADD_PRINTER_DRIVER = 0x10000000;
constexpr DWORD PRINTER_CHANGE_PRINTER_DRIVER = 0x70000000;
constexpr DWORD PRINTER_CHANGE_ALL = 0x7777FFFF;

constexpr WORD PRINTER_NOTIFY_TYPE = 0x00;
constexpr WORD JOB_NOTIFY_TYPE = 0x01;

// Printer fields the information can carry.
constexpr WORD PRINTER_NOTIFY_FIELD_SERVER_NAME = 0x00;
constexpr WORD PRINTER_NOTIFY_FIELD_PRINTER_NAME = 0x01;
constexpr WORD PRINTER_NOTIFY_FIELD_SHARE_NAME = 0x02;
constexpr WORD PRINTER_NOTIFY_FIELD_PORT_NAME = 0x03;
constexpr WORD PRINTER_NOTIFY_FIELD_DRIVER_NAME = 0x04;
constexpr WORD PRINTER_NOTIFY_FIELD_COMMENT = 0x05;
constexpr WORD PRINTER_NOTIFY_FIELD_LOCATION = 0x06;
constexpr WORD PRINTER_NOTIFY_FIELD_DEVMODE = 0x07;
constexpr WORD PRINTER_NOTIFY_FIELD_SEPFILE = 0x08;
constexpr WORD PRINTER_NOTIFY_FIELD_PRINT_PROCESSOR = 0x09;
constexpr WORD PRINTER_NOTIFY_FIELD_PARAMETERS = 0x0A;
constexpr WORD PRINTER_NOTIFY_FIELD_DATATYPE = 0x0B;
constexpr WORD PRINTER_NOTIFY_FIELD_ATTRIBUTES = 0x0D;
constexpr WORD PRINTER_NOTIFY_FIELD_PRIORITY = 0x0E;
constexpr WORD PRINTER_NOTIFY_FIELD_DEFAULT_PRIORITY = 0x0F;
constexpr WORD PRINTER_NOTIFY_FIELD_START_TIME = 0x10;
constexpr WORD PRINTER_NOTIFY_FIELD_UNTIL_TIME = 0x11;
constexpr WORD PRINTER_NOTIFY_FIELD_STATUS = 0x12;
constexpr WORD PRINTER_NOTIFY_FIELD_CJOBS = 0x14;
constexpr WORD PRINTER_NOTIFY_FIELD_AVERAGE_PPM = 0x15;

constexpr DWORD PRINTER_NOTIFY_OPTIONS_REFRESH = 0x01;
constexpr DWORD PRINTER_NOTIFY_INFO_DISCARDED = 0x01;

struct PRINTER_NOTIFY_OPTIONS_TYPE {
    WORD Type;
    WORD Reserved0;
    DWORD Reserved1;
    DWORD Reserved2;
    DWORD Count;
    WORD* pFields;
};
using PPRINTER_NOTIFY_OPTIONS_TYPE = PRINTER_NOTIFY_OPTIONS_TYPE*;

struct PRINTER_NOTIFY_OPTIONS {
    DWORD Version;   // 2
    DWORD Flags;
    DWORD Count;
    PPRINTER_NOTIFY_OPTIONS_TYPE pTypes;
};
using PPRINTER_NOTIFY_OPTIONS = PRINTER_NOTIFY_OPTIONS*;

struct PRINTER_NOTIFY_INFO_DATA {
    WORD Type;
    WORD Field;
    DWORD Reserved;
    DWORD Id;
    union {
        DWORD adwData[2];
        struct {
            DWORD cbBuf;
            LPVOID pBuf;
        } Data;
    } NotifyData;
};
using PPRINTER_NOTIFY_INFO_DATA = PRINTER_NOTIFY_INFO_DATA*;

struct PRINTER_NOTIFY_INFO {
    DWORD Version;   // 2
    DWORD Flags;
    DWORD Count;
    PRINTER_NOTIFY_INFO_DATA aData[1];
};
using PPRINTER_NOTIFY_INFO = PRINTER_NOTIFY_INFO*;

// A waitable handle on the printer (or, for a print-server handle, on every
// printer of the machine), signalled while changes the filter names are
// waiting to be taken by FindNextPrinterChangeNotification. fdwOptions must
// be 0. The options' printer fields (type PRINTER_NOTIFY_TYPE) are what the
// information of each change carries. INVALID_HANDLE_VALUE on failure:
// ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER (no filter and no fields, a
// version other than 2), ERROR_PRINTER_DELETED, or the spooler's error.
HANDLE WINAPI FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD fdwFilter, DWORD fdwOptions,
                                                 LPVOID pPrinterNotifyOptions);

// Takes what changed since the last call and resets the handle: the change
// bits in *pdwChange and, when ppPrinterNotifyInfo is not null and the watch
// has fields, the information (freed with FreePrinterNotifyInfo; null when
// there is none). The information holds one group of entries per changed
// printer, oldest change first, each group in the order of the watch's
// fields; a text field's pBuf is the text with its terminating zero. A
// deleted printer's group says what it was. pvReserved (options) is accepted
// and not needed: every call reports the changes since the last one.
BOOL WINAPI FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID pvReserved,
                                              LPVOID* ppPrinterNotifyInfo);

BOOL WINAPI FindClosePrinterChangeNotification(HANDLE hChange);

BOOL WINAPI FreePrinterNotifyInfo(PPRINTER_NOTIFY_INFO pPrinterNotifyInfo);
