// The device side of a device interface path: what a USB device offers its
// host through one open handle. The device service implements it (in this
// process for tests, behind a socket for the machine), and DevicePipe turns
// ReadFile / WriteFile / DeviceIoControl on the handle into these calls.
//
// Every call returns ERROR_SUCCESS or the Win32 error the host call fails
// with; the codes a USB pipe reports are named below. A stalled endpoint
// fails its transfer with kPipeErrorStalled; an unplugged device fails every
// transfer with kPipeErrorGone and every open with ERROR_FILE_NOT_FOUND.
#pragma once

#include <cstdint>

#include "Platform/base/WinError.h"
#include "Platform/base/WinTypes.h"

// A transfer that did not complete within its time-out.
constexpr DWORD kPipeErrorTimeout = ERROR_SEM_TIMEOUT;
// The endpoint answered with a STALL handshake.
constexpr DWORD kPipeErrorStalled = ERROR_GEN_FAILURE;
// The device sent a packet larger than the space left in the host's buffer.
constexpr DWORD kPipeErrorOverflow = ERROR_CRC;
// The device is gone (unplugged).
constexpr DWORD kPipeErrorGone = ERROR_DEVICE_NOT_CONNECTED;

class DeviceEndpoint {
public:
    virtual ~DeviceEndpoint() = default;

    // A handle with `access` (CreateFileW rights) opens the device. A device
    // takes one writer at a time, as a still-image or printer driver does.
    virtual DWORD Open(DWORD access) = 0;
    // A handle that Open admitted with `access` is closed.
    virtual void Close(DWORD access) = 0;

    // One bulk OUT transfer: the device accepts `size` bytes (*put of them).
    virtual DWORD BulkOut(const uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& put) = 0;
    // One bulk IN transfer of at most `size` bytes. It ends when the buffer
    // is full or the device sends a short packet (a zero-length one
    // included); a packet that does not fit the space left is an overflow.
    virtual DWORD BulkIn(uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& got) = 0;
    // wMaxPacketSize of the bulk endpoints: the unit a bulk IN transfer is
    // made of, and the length at which a transfer ends with a zero-length packet.
    virtual DWORD MaxPacketSize() const { return 512; }
    // One interrupt IN transfer (events); most devices here have none.
    virtual DWORD InterruptIn(uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& got) {
        (void)data, (void)size, (void)timeoutMs;
        got = 0;
        return ERROR_NOT_SUPPORTED;
    }
    // A device control code other than the pipe's own (vendor requests...).
    virtual DWORD Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) {
        (void)code, (void)in, (void)inSize, (void)out, (void)outSize;
        returned = 0;
        return ERROR_INVALID_FUNCTION;
    }
};
