// DllGetVersion, the export through which a shell module tells its version.
#pragma once

#include "Platform/base/WinTypes.h"

struct DLLVERSIONINFO {
    DWORD cbSize;  // 20
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};
static_assert(sizeof(DLLVERSIONINFO) == 20);

using DLLGETVERSIONPROC = HRESULT(CALLBACK*)(DLLVERSIONINFO*);
