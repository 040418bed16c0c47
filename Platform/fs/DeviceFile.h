// Device namespace paths ("\\.\..." and "\\?\...") opened through CreateFileW.
// The devices library registers the opener; each open device is a
// DeviceFile behind its handle, and ReadFile, WriteFile and DeviceIoControl
// on that handle call it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "Platform/base/KernelObject.h"
#include "Platform/base/WinTypes.h"

class DeviceFile : public KernelObject {
public:
    // Each sets the last error when it fails.
    virtual BOOL Read(void* buffer, DWORD size, DWORD* got) = 0;
    virtual BOOL Write(const void* buffer, DWORD size, DWORD* put) = 0;
    virtual BOOL IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) = 0;
};

// Opens the device at `path` with the CreateFileW access rights, or returns
// null and sets `error` (a Win32 code) when it cannot.
using DeviceOpener =
    std::function<std::shared_ptr<DeviceFile>(std::u16string_view path, DWORD access, DWORD& error)>;

// Replaces the process's device opener; an empty function removes it, and
// device paths then fail to open with ERROR_FILE_NOT_FOUND.
void RegisterDeviceOpener(DeviceOpener opener);

// Used by CreateFileW: null plus `error` when no opener is registered or it refuses.
std::shared_ptr<DeviceFile> OpenDeviceFile(std::u16string_view path, DWORD access, DWORD& error);
