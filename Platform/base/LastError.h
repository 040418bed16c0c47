// The calling thread's last error, as GetLastError / SetLastError keep it.
#pragma once

#include "Platform/base/WinTypes.h"

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);
