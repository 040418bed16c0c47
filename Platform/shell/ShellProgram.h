// ShellExecuteW's part for programs: a program of the machine (an ".exe"
// file that is there) opened with the verb "open" or none is started with
// CreateProcessW, its parameters after its quoted path, in `directory` when
// one is given. A bare name is never looked for along a search path; a
// relative one is taken in `directory`.
#pragma once

#include <optional>
#include <string_view>

#include "Platform/base/WinTypes.h"

struct ShellProgramStart {
    INT_PTR result = 0;    // above 32 when the program was started, else an SE_ERR_ value
    DWORD error = 0;       // the last error for a failed start
    DWORD processId = 0;   // the started program's
};

// nullopt when the request names no program of the machine (another verb,
// not an ".exe", or no such file): the rest of ShellExecuteW answers it.
std::optional<ShellProgramStart> StartShellProgram(std::u16string_view verb, std::u16string_view file,
                                                   std::u16string_view parameters, std::u16string_view directory,
                                                   INT showCommand);
