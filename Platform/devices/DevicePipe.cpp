// A device handle over its endpoint.
#include "Platform/devices/DevicePipe.h"

#include <cstring>

#include "Platform/base/LastError.h"
#include "Platform/devices/PipeControl.h"

namespace {

// Every pipe call ends here. The error becomes the last error even when it is ERROR_SUCCESS, so a
// caller reads 0 after success; TRUE only for ERROR_SUCCESS.
BOOL Result(DWORD error) {
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}

}  // namespace

// A fresh handle waits without limit in both directions until IOCTL_PIPE_SET_TIMEOUTS sets a
// time-out.
DevicePipe::DevicePipe(std::shared_ptr<DeviceEndpoint> endpoint, DWORD access)
    : m_endpoint(std::move(endpoint)), m_access(access), m_readTimeoutMs(INFINITE), m_writeTimeoutMs(INFINITE) {}

DevicePipe::~DevicePipe() {
    // Close gets the access the pipe was built with, which is the access the matching Open
    // admitted.
    if (m_endpoint) m_endpoint->Close(m_access);
}

BOOL DevicePipe::Read(void* buffer, DWORD size, DWORD* got) {
    DWORD moved = 0;
    // Zeroed first, so an early parameter refusal reports nothing moved; after the transfer it
    // holds what moved, even when the endpoint failed.
    if (got) *got = 0;
    // A null buffer passes only with size 0.
    if (!buffer && size) return Result(ERROR_INVALID_PARAMETER);
    // The time-out is loaded once as the transfer starts, so a change from another thread applies
    // from the next transfer.
    const DWORD error = m_endpoint->BulkIn(static_cast<uint8_t*>(buffer), size, m_readTimeoutMs.load(), moved);
    if (got) *got = moved;
    return Result(error);
}

BOOL DevicePipe::Write(const void* buffer, DWORD size, DWORD* put) {
    DWORD moved = 0;
    if (put) *put = 0;
    if (!buffer && size) return Result(ERROR_INVALID_PARAMETER);
    const DWORD error =
        m_endpoint->BulkOut(static_cast<const uint8_t*>(buffer), size, m_writeTimeoutMs.load(), moved);
    if (put) *put = moved;
    return Result(error);
}

BOOL DevicePipe::IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
    if (returned) *returned = 0;
    if (code == IOCTL_PIPE_SET_TIMEOUTS) {
        // Both time-outs are replaced together from one whole PIPE_TIMEOUTS; a short or null input
        // changes neither.
        if (!in || inSize < sizeof(PIPE_TIMEOUTS)) return Result(ERROR_INVALID_PARAMETER);
        const auto* timeouts = static_cast<const PIPE_TIMEOUTS*>(in);
        m_readTimeoutMs = timeouts->ReadTimeoutMs;
        m_writeTimeoutMs = timeouts->WriteTimeoutMs;
        return Result(ERROR_SUCCESS);
    }
    if (code == IOCTL_PIPE_GET_PACKET_SIZE) {
        // Answered by the pipe from MaxPacketSize and never passed to Control; space smaller than
        // a DWORD is refused before the endpoint is asked.
        if (!out || outSize < sizeof(DWORD)) return Result(ERROR_INSUFFICIENT_BUFFER);
        const DWORD packetSize = m_endpoint->MaxPacketSize();
        std::memcpy(out, &packetSize, sizeof packetSize);
        if (returned) *returned = sizeof packetSize;
        return Result(ERROR_SUCCESS);
    }
    DWORD moved = 0;
    // Any other code reaches the endpoint unchanged, and its byte count is reported even on
    // failure.
    const DWORD error = m_endpoint->Control(code, in, inSize, out, outSize, moved);
    if (returned) *returned = moved;
    return Result(error);
}
