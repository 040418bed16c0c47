// Starting programs without a shell: CreateProcessW runs an ELF executable
// of the machine (its Windows path mapped onto the host) with the argv that
// the Windows rules give for its command line. The child sees the same
// machine and the same user as its parent. A process handle is a Waitable,
// signalled when the process has ended, and then gives its exit code.
#pragma once

#include "Platform/base/WinTypes.h"
#include "Platform/sync/SecurityAttributes.h"
#include "Platform/sync/Thread.h"

// Creation flags.
constexpr DWORD DEBUG_PROCESS = 0x00000001;
constexpr DWORD DEBUG_ONLY_THIS_PROCESS = 0x00000002;
constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

// STARTUPINFOW dwFlags.
constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using PPROCESS_INFORMATION = PROCESS_INFORMATION*;
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// The program is `applicationName` when given, else the first argument of
// `commandLine`; either way a full Windows path ("C:\...\QRNTPA.exe"; ".exe"
// is added to a name without an extension). It is never looked for along a
// search path, and a path with blanks must be quoted: "C:\Program Files\x.exe"
// unquoted names "C:\Program", which does not exist.
//
// The child's argv is the split of `commandLine` (argv[0] the program name as
// written there). Its environment is `environment` (a block of NAME=value
// texts ending in an empty one, UTF-16 with CREATE_UNICODE_ENVIRONMENT, else
// bytes), or this process's; QRN_MACHINE_ROOT is set to this machine's root,
// absolute, and the user's rights and locale are this process's. Its host
// working folder is `currentDirectory` mapped, else this one's.
//
// Errors: ERROR_INVALID_PARAMETER (no program named, a suspended start),
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND (no such program or folder),
// ERROR_DIRECTORY (the current directory is not a folder), ERROR_ACCESS_DENIED
// (a folder, or a file that may not be run), ERROR_BAD_EXE_FORMAT (not an
// ELF executable: scripts are not run).
BOOL WINAPI CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                           LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                           LPPROCESS_INFORMATION processInformation);

// STILL_ACTIVE while the process runs, then its exit code: the program's
// exit status, the code TerminateProcess gave, or for a crash the status
// Windows reports for it (0xC0000005 for an access violation, 3 for an abort).
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends the process at once; its exit code becomes `exitCode`.
BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode);
DWORD WINAPI GetProcessId(HANDLE process);
DWORD WINAPI GetCurrentProcessId();
