// The print spooler's Win32 API as the system calls it: printers, their
// access rights and their driver data. Behind it the machine's spooler
// service answers, reached over its socket (Platform/spooler/SpoolerClient.h);
// while the service is not running every call fails with
// RPC_S_SERVER_UNAVAILABLE.
//
// Buffers follow the spooler's size-query protocol: a buffer too small (or
// none) fails with ERROR_INSUFFICIENT_BUFFER and the size needed in
// *pcbNeeded; a large enough one receives the structures first and then the
// texts and DEVMODEs they point to, all inside the caller's buffer.
#pragma once

#include "Platform/base/WinError.h"
#include "Platform/base/WinTypes.h"
#include "Platform/fs/FileApi.h"
// The value types of printer data (REG_SZ, REG_DWORD...) are the registry's.
#include "Platform/registry/Registry.h"
#include "Platform/spooler/DevMode.h"

using LPHANDLE = HANDLE*;

// Standard access rights (DELETE and SYNCHRONIZE come with the file API).
constexpr DWORD READ_CONTROL = 0x00020000;
constexpr DWORD WRITE_DAC = 0x00040000;
constexpr DWORD WRITE_OWNER = 0x00080000;
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr DWORD STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_EXECUTE = READ_CONTROL;

// Print server and printer access rights.
constexpr DWORD SERVER_ACCESS_ADMINISTER = 0x00000001;
constexpr DWORD SERVER_ACCESS_ENUMERATE = 0x00000002;
constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
constexpr DWORD JOB_ACCESS_ADMINISTER = 0x00000010;
constexpr DWORD JOB_ACCESS_READ = 0x00000020;
constexpr DWORD SERVER_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE;
constexpr DWORD SERVER_READ = STANDARD_RIGHTS_READ | SERVER_ACCESS_ENUMERATE;
constexpr DWORD PRINTER_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE;
constexpr DWORD PRINTER_READ = STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE;
constexpr DWORD PRINTER_WRITE = STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE;
constexpr DWORD PRINTER_EXECUTE = STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE;

// EnumPrintersW flags.
constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
constexpr DWORD PRINTER_ENUM_FAVORITE = 0x00000004;
constexpr DWORD PRINTER_ENUM_NAME = 0x00000008;
constexpr DWORD PRINTER_ENUM_REMOTE = 0x00000010;
constexpr DWORD PRINTER_ENUM_SHARED = 0x00000020;
constexpr DWORD PRINTER_ENUM_NETWORK = 0x00000040;
constexpr DWORD PRINTER_ENUM_EXPAND = 0x00004000;
constexpr DWORD PRINTER_ENUM_CONTAINER = 0x00008000;
constexpr DWORD PRINTER_ENUM_ICON1 = 0x00010000;
constexpr DWORD PRINTER_ENUM_ICON8 = 0x00800000;

// PRINTER_INFO_2W Attributes.
constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_HIDDEN = 0x00000020;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_DEVQ = 0x00000080;
constexpr DWORD PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS = 0x00000100;
constexpr DWORD PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST = 0x00000200;
constexpr DWORD PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x00000400;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;
constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x00001000;
constexpr DWORD PRINTER_ATTRIBUTE_PUBLISHED = 0x00002000;

// PRINTER_INFO_2W Status.
constexpr DWORD PRINTER_STATUS_PAUSED = 0x00000001;
constexpr DWORD PRINTER_STATUS_ERROR = 0x00000002;
constexpr DWORD PRINTER_STATUS_PENDING_DELETION = 0x00000004;
constexpr DWORD PRINTER_STATUS_PAPER_JAM = 0x00000008;
constexpr DWORD PRINTER_STATUS_PAPER_OUT = 0x00000010;
constexpr DWORD PRINTER_STATUS_MANUAL_FEED = 0x00000020;
constexpr DWORD PRINTER_STATUS_PAPER_PROBLEM = 0x00000040;
constexpr DWORD PRINTER_STATUS_OFFLINE = 0x00000080;
constexpr DWORD PRINTER_STATUS_IO_ACTIVE = 0x00000100;
constexpr DWORD PRINTER_STATUS_BUSY = 0x00000200;
constexpr DWORD PRINTER_STATUS_PRINTING = 0x00000400;
constexpr DWORD PRINTER_STATUS_OUTPUT_BIN_FULL = 0x00000800;
constexpr DWORD PRINTER_STATUS_NOT_AVAILABLE = 0x00001000;
constexpr DWORD PRINTER_STATUS_WAITING = 0x00002000;
constexpr DWORD PRINTER_STATUS_PROCESSING = 0x00004000;
constexpr DWORD PRINTER_STATUS_INITIALIZING = 0x00008000;
constexpr DWORD PRINTER_STATUS_WARMING_UP = 0x00010000;
constexpr DWORD PRINTER_STATUS_TONER_LOW = 0x00020000;
constexpr DWORD PRINTER_STATUS_NO_TONER = 0x00040000;
constexpr DWORD PRINTER_STATUS_PAGE_PUNT = 0x00080000;
constexpr DWORD PRINTER_STATUS_USER_INTERVENTION = 0x00100000;
constexpr DWORD PRINTER_STATUS_OUT_OF_MEMORY = 0x00200000;
constexpr DWORD PRINTER_STATUS_DOOR_OPEN = 0x00400000;
constexpr DWORD PRINTER_STATUS_SERVER_UNKNOWN = 0x00800000;
constexpr DWORD PRINTER_STATUS_POWER_SAVE = 0x01000000;

constexpr DWORD NO_PRIORITY = 0;
constexpr DWORD MIN_PRIORITY = 1;
constexpr DWORD MAX_PRIORITY = 99;
constexpr DWORD DEF_PRIORITY = 1;

// The defaults a handle is opened with: data type and DEVMODE for its
// documents, and the access asked for.
struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    DWORD DesiredAccess;
};
using PPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;

struct PRINTER_INFO_1W {
    DWORD Flags;
    LPWSTR pDescription;   // "name,driver,location"
    LPWSTR pName;
    LPWSTR pComment;
};
using PPRINTER_INFO_1W = PRINTER_INFO_1W*;
using LPPRINTER_INFO_1W = PRINTER_INFO_1W*;

struct PRINTER_INFO_2W {
    LPWSTR pServerName;    // null: a printer of this machine
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    LPDEVMODEW pDevMode;   // the printer's global default DEVMODE
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PVOID pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};
using PPRINTER_INFO_2W = PRINTER_INFO_2W*;
using LPPRINTER_INFO_2W = PRINTER_INFO_2W*;

// The printer's global default DEVMODE.
struct PRINTER_INFO_8W {
    LPDEVMODEW pDevMode;
};
using PPRINTER_INFO_8W = PRINTER_INFO_8W*;
using LPPRINTER_INFO_8W = PRINTER_INFO_8W*;

// Opens a printer by name (case-insensitive), or the print server with a
// null name. Without defaults, or with DesiredAccess 0, a printer handle gets
// PRINTER_ACCESS_USE and a server handle SERVER_ACCESS_ENUMERATE. A standard
// user is refused (ERROR_ACCESS_DENIED) any right beyond PRINTER_READ /
// SERVER_READ. An unknown printer: ERROR_INVALID_PRINTER_NAME.
BOOL WINAPI OpenPrinterW(LPCWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
BOOL WINAPI ClosePrinter(HANDLE hPrinter);

// Levels 1, 2 and 8. A server handle: ERROR_INVALID_HANDLE.
BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);

// The machine's own printers (PRINTER_ENUM_LOCAL, or PRINTER_ENUM_NAME with
// no name), levels 1 and 2, in name order. There are no connections to other
// machines' printers: PRINTER_ENUM_CONNECTIONS alone lists none.
BOOL WINAPI EnumPrintersW(DWORD Flags, LPCWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned);

// Driver data (the key "PrinterDriverData"). Reads: ERROR_SUCCESS, or
// ERROR_INSUFFICIENT_BUFFER with the size in *pcbNeeded when nSize is too
// small, or ERROR_FILE_NOT_FOUND for a value that is absent. A value the
// printer's language monitor answers live (DEVICE_ID, the pages printed of
// the current job) comes from the monitor when it answers, else from what is
// stored. Writes and deletes need PRINTER_ACCESS_ADMINISTER on the handle
// (ERROR_ACCESS_DENIED otherwise) and are mirrored under HKEY_LOCAL_MACHINE
// in SYSTEM\CurrentControlSet\Control\Print\Printers\<name>\PrinterDriverData.
DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded);
DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, const BYTE* pData, DWORD cbData);
DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName);

// The same for any key of the printer's data ("PnPData", "a\b"), mirrored
// under the printer's registry key.
DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                               LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                               const BYTE* pData, DWORD cbData);
DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);

// Installs a printer (level 2: name, port and driver required; print
// processor "WinPrint" and data type "RAW" when not given; without a DEVMODE
// the printer gets a default one). Administrators only. Returns a handle
// with PRINTER_ALL_ACCESS, or null: ERROR_PRINTER_ALREADY_EXISTS,
// ERROR_INVALID_PRINTER_NAME, ERROR_INVALID_PARAMETER, ERROR_ACCESS_DENIED.
HANDLE WINAPI AddPrinterW(LPCWSTR pName, DWORD Level, LPBYTE pPrinter);
// Removes the printer, its data and its registry key. Needs DELETE (a handle
// opened with PRINTER_ALL_ACCESS). Other handles to it then fail with
// ERROR_PRINTER_DELETED.
BOOL WINAPI DeletePrinter(HANDLE hPrinter);

// Documents and jobs.
#include "Platform/spooler/WinspoolJobs.h"

// Change notifications.
#include "Platform/spooler/WinspoolNotify.h"
