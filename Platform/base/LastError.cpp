// Per-thread last error.
#include "Platform/base/LastError.h"

namespace {
// Each thread gets its own copy, starting at 0.
thread_local DWORD t_lastError = 0;
}

DWORD WINAPI GetLastError() { return t_lastError; }
void WINAPI SetLastError(DWORD error) { t_lastError = error; }
