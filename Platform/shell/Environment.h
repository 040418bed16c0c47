// The environment strings of the simulated machine as a Windows program sees
// them: the machine's own variables (SystemRoot, windir, SystemDrive,
// ProgramFiles, USERPROFILE, TEMP, TMP) by their Windows paths, then this
// process's environment for any other name. Names match without regard to
// case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"

// Replaces each %NAME% of `source` by the variable's value; a name that is
// not set, and a % without its closing %, stay as they are. Answers the
// characters the result needs with its terminator; the result is written
// only when that fits in `size` characters. 0 with ERROR_INVALID_PARAMETER
// for a null source.
DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

// The value of one variable; nullopt when it is not set.
std::optional<std::u16string> MachineEnvironmentVariable(std::u16string_view name);
