// The print spooler's jobs as the Win32 API shows them: documents submitted
// on a printer handle (StartDocPrinterW / WritePrinter / EndDocPrinter),
// and the job records that the printer's monitors and the status programs
// read and change (GetJobW / SetJobW / EnumJobsW).
//
// Buffers follow the spooler's size-query protocol: a buffer too small (or
// none) fails with ERROR_INSUFFICIENT_BUFFER and the size needed in
// *pcbNeeded; a large enough one receives the records first and then the
// texts and DEVMODEs they point to, all inside the caller's buffer.
#pragma once

#include <optional>
#include <vector>

#include "Platform/base/SystemTime.h"
#include "Platform/base/WinTypes.h"
#include "Platform/spooler/DevMode.h"

// Job status bits. The spooler keeps PAUSED, DELETING, SPOOLING, DELETED,
// RESTART and COMPLETE itself; the other bits are what the printer's
// monitor last set with SetJobW.
constexpr DWORD JOB_STATUS_PAUSED = 0x00000001;
constexpr DWORD JOB_STATUS_ERROR = 0x00000002;
constexpr DWORD JOB_STATUS_DELETING = 0x00000004;
constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
constexpr DWORD JOB_STATUS_OFFLINE = 0x00000020;
constexpr DWORD JOB_STATUS_PAPEROUT = 0x00000040;
constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
constexpr DWORD JOB_STATUS_DELETED = 0x00000100;
constexpr DWORD JOB_STATUS_BLOCKED_DEVQ = 0x00000200;
constexpr DWORD JOB_STATUS_USER_INTERVENTION = 0x00000400;
constexpr DWORD JOB_STATUS_RESTART = 0x00000800;
constexpr DWORD JOB_STATUS_COMPLETE = 0x00001000;

// SetJobW commands.
constexpr DWORD JOB_CONTROL_PAUSE = 1;
constexpr DWORD JOB_CONTROL_RESUME = 2;
constexpr DWORD JOB_CONTROL_CANCEL = 3;
constexpr DWORD JOB_CONTROL_RESTART = 4;
constexpr DWORD JOB_CONTROL_DELETE = 5;
constexpr DWORD JOB_CONTROL_SENT_TO_PRINTER = 6;
constexpr DWORD JOB_CONTROL_LAST_PAGE_EJECTED = 7;

constexpr DWORD JOB_POSITION_UNSPECIFIED = 0;


struct JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;   // a text the monitor set, or null
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
};
using PJOB_INFO_1W = JOB_INFO_1W*;
using LPJOB_INFO_1W = JOB_INFO_1W*;

struct JOB_INFO_2W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pNotifyName;
    LPWSTR pDatatype;
    LPWSTR pPrintProcessor;
    LPWSTR pParameters;
    LPWSTR pDriverName;
    LPDEVMODEW pDevMode;   // the job's DEVMODE
    LPWSTR pStatus;
    PVOID pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;            // bytes spooled
    SYSTEMTIME Submitted;
    DWORD Time;            // milliseconds the job has been printing
    DWORD PagesPrinted;
};
using PJOB_INFO_2W = JOB_INFO_2W*;
using LPJOB_INFO_2W = JOB_INFO_2W*;

struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;   // must be null: documents go to the printer's port
    LPWSTR pDatatype;     // null or "RAW"
};
using PDOC_INFO_1W = DOC_INFO_1W*;
using LPDOC_INFO_1W = DOC_INFO_1W*;

// Levels 1 and 2. A job the printer no longer has: ERROR_INVALID_PARAMETER.
BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);

// The job's record at `level`, read whole: when the record grows between the
// size query and the read (another thread set a longer status text), it is
// read again at its new size. nullopt with the last error set when the job
// cannot be read (ERROR_INVALID_PARAMETER: the printer no longer has it).
std::optional<std::vector<BYTE>> ReadJobRecord(HANDLE hPrinter, DWORD JobId, DWORD Level);

// With a record (levels 1 and 2) and Command 0: takes the record's status
// text (null clears it), Status (the monitor's bits, exactly), Priority and
// PagesPrinted, and at level 2 nothing else; the texts of the record are
// copied, never kept. Level 0 without a record runs a JOB_CONTROL_*
// command. Changing a job, by record or command, needs
// PRINTER_ACCESS_ADMINISTER or being the user who submitted it (a standard
// user's handle is not an administrator's); the monitor's
// JOB_CONTROL_SENT_TO_PRINTER and JOB_CONTROL_LAST_PAGE_EJECTED need
// PRINTER_ACCESS_ADMINISTER.
BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);

// The printer's jobs from position FirstJob (0 = the first), at most NoJobs
// of them, levels 1 and 2, in queue order.
BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned);

// Starts a document on the handle (level 1, data type RAW) and answers its
// job id, or 0 with the last error. One document at a time per handle.
DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
// Appends the bytes to the handle's document; *pcWritten is cbBuf on success.
BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
// The document is complete and may print to its end.
BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
// The handle's document is deleted.
BOOL WINAPI AbortPrinter(HANDLE hPrinter);
