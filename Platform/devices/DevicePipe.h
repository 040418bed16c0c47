// An open handle on a device interface path: ReadFile / WriteFile become the
// endpoint's bulk transfers under the handle's time-outs.
#pragma once

#include <atomic>
#include <memory>

#include "Platform/devices/DeviceEndpoint.h"
#include "Platform/fs/DeviceFile.h"

class DevicePipe final : public DeviceFile {
public:
    // Takes over a handle that `endpoint->Open` admitted; closes it when the
    // last reference to the pipe goes.
    DevicePipe(std::shared_ptr<DeviceEndpoint> endpoint, DWORD access);
    ~DevicePipe() override;
    DevicePipe(const DevicePipe&) = delete;
    DevicePipe& operator=(const DevicePipe&) = delete;

    BOOL Read(void* buffer, DWORD size, DWORD* got) override;
    BOOL Write(const void* buffer, DWORD size, DWORD* put) override;
    BOOL IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override;

private:
    std::shared_ptr<DeviceEndpoint> m_endpoint;
    DWORD m_access;
    std::atomic<DWORD> m_readTimeoutMs;
    std::atomic<DWORD> m_writeTimeoutMs;
};
