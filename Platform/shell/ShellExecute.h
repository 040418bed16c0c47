// ShellExecuteW for what the system opens through the shell: web addresses.
// Opening an http:// or https:// address with the verb "open" (or none) is
// recorded, so programs behave as on a desktop and tests can see what the
// user would have got, and told to the machine's desktop endpoint, where
// anyone of the user's sees it (Machine/desktop/DesktopClient.h,
// OpenedAddresses). With the environment variable QRN_OPEN_URLS set to 1
// the address is also handed to the desktop's opener, started as
// `xdg-open <address>` from an argument vector: no shell ever reads it.
//
// A program of the machine (an ".exe" file that is there) opened with "open"
// or no verb is started, its parameters after its quoted path
// (ShellProgram.h); the request records its process id.
//
// Everything else (files, missing programs, other verbs) has no association
// here and is recorded as not opened.
#pragma once

#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/ui/UiTypes.h"

// Results at or below 32 are errors.
constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr INT_PTR SE_ERR_OOM = 8;
constexpr INT_PTR SE_ERR_NOASSOC = 31;

constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

// A value above 32 for an address that was opened; SE_ERR_NOASSOC (last
// error ERROR_NO_ASSOCIATION) for anything else: an address with blanks or
// control characters, parameters given, or not a web address at all.
HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT showCommand);

struct ShellExecuteRequest {
    HWND owner = nullptr;
    std::u16string verb;
    std::u16string file;
    std::u16string parameters;
    std::u16string directory;
    INT showCommand = 0;
    bool opened = false;
    DWORD processId = 0;  // the started program's, 0 when none was started
};

// The requests of this process, oldest first.
std::vector<ShellExecuteRequest> RecordedShellExecuteRequests();
void ClearRecordedShellExecuteRequests();

// Whether an address is one this call opens: "http://" or "https://" (in any
// case) followed by at least one character, and only printable ASCII without
// blanks.
bool IsOpenableWebAddress(std::u16string_view address);
