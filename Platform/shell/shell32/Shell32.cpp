// Shell32.dll of the simulated desktop: the shell module programs ask for
// its version (DllGetVersion) to know which notification-area features it
// has. It is the shell of version 6.0.
#include "Platform/shell/DllVersion.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetVersion(DLLVERSIONINFO* info) {
    constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057);
    if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return kInvalidArgument;
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 2900;
    info->dwPlatformID = 2;  // the NT family
    return 0;
}
