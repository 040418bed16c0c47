// ShellExecuteW without a desktop shell: a program of the machine (an ".exe"
// file) is started with CreateProcessW, its parameters after its quoted
// path; a web address, a document or a folder has no viewer here, so the
// request is recorded and answered as opened. Every request is recorded, so
// tests can see what would have opened and what was started.
#pragma once

#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/ui/UiTypes.h"

// The last error of a request that no program answers.
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

// Failure results (values of 32 and below).
constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_PNF = 3;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr INT_PTR SE_ERR_OOM = 8;
constexpr INT_PTR ERROR_BAD_FORMAT_RESULT = 11;
constexpr INT_PTR SE_ERR_NOASSOC = 31;

// Success is a value above 32 (42 here). A relative `file` is taken in
// `directory`, else in the current directory; a bare program name is never
// looked for along a search path. `directory` (null or "" for this
// process's) is the started program's current directory. Only the verbs
// "open" and the default (null or "") run a program; another verb on a
// program answers SE_ERR_NOASSOC.
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT showCommand);

struct ShellExecuteRequest {
    HWND hwnd = nullptr;
    std::u16string operation;
    std::u16string file;
    std::u16string parameters;
    std::u16string directory;
    INT showCommand = 0;
    INT_PTR result = 0;
    DWORD processId = 0;   // the started program's, 0 when none was started
};

// The requests of this process, oldest first.
std::vector<ShellExecuteRequest> RecordedShellExecuteRequests();
void ClearRecordedShellExecuteRequests();
