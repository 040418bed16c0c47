// The transport's pipe level on the platform: the device interface path is
// opened as a file, and each container read or write is one ReadFile or
// WriteFile on that handle under the pipe time-outs.
#include "Windows/ptp/src/ptpPipe.h"

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/PipeControl.h"
#include "Platform/fs/FileApi.h"

namespace {

// The negated last error; a failure without one still reads as a failure.
int32_t PipeFailure() {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS || error > 0x7FFFFFFF ? -static_cast<int32_t>(ERROR_GEN_FAILURE)
                                                         : -static_cast<int32_t>(error);
}

// Gives the handle the time-outs a transfer asks for. Only a change costs a
// control call, so the packet loop of a large object makes none.
int32_t ApplyTimeouts(PTPDeviceNode* node, uint32_t readMs, uint32_t writeMs) {
    if (node->readTimeoutMs == readMs && node->writeTimeoutMs == writeMs) return 0;
    PIPE_TIMEOUTS timeouts{readMs, writeMs};
    DWORD returned = 0;
    if (!DeviceIoControl(node->handle, IOCTL_PIPE_SET_TIMEOUTS, &timeouts, sizeof timeouts, nullptr, 0, &returned,
                         nullptr))
        return PipeFailure();
    node->readTimeoutMs = readMs;
    node->writeTimeoutMs = writeMs;
    return 0;
}

}  // namespace

int16_t openDeviceNode(PTPDeviceNode* node) {
    if (!node) return kPtpErrArgument;
    // Only a USB device interface path names a camera. Anything else (a file
    // in the long "\\?\C:\" form, a network share) is refused before it is
    // opened, so no command container is ever written into a file.
    if (!ParseDeviceInterfacePath(node->path)) return kPtpErrNotOpen;
    HANDLE h = CreateFileW(node->path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    // A closed node keeps a null handle, never INVALID_HANDLE_VALUE.
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return kPtpErrNotOpen;
    node->handle = h;
    node->readTimeoutMs = 0;
    node->writeTimeoutMs = 0;
    return 0;
}

int16_t closeDeviceNode(PTPDeviceNode* node) {
    if (!node) return kPtpErrArgument;
    if (node->handle) CloseHandle(node->handle);
    node->handle = nullptr;
    return 0;
}

int32_t readPipe(PTPDeviceNode* node, uint8_t* buffer, uint32_t* length, uint32_t timeoutMs) {
    if (!node || !buffer || !length) return kPtpErrInvalid;
    if (!node->handle) return kPtpErrNotOpen;
    const uint32_t writeMs = node->writeTimeoutMs ? node->writeTimeoutMs : kWriteTimeoutMs;
    if (const int32_t rc = ApplyTimeouts(node, timeoutMs, writeMs); rc != 0) return rc;
    DWORD got = 0;
    if (!ReadFile(node->handle, buffer, *length, &got, nullptr)) return PipeFailure();
    *length = got;
    return 0;
}

int32_t writePipe(PTPDeviceNode* node, const uint8_t* buffer, uint32_t* length, uint32_t timeoutMs) {
    if (!node || !buffer || !length) return kPtpErrInvalid;
    if (!node->handle) return kPtpErrNotOpen;
    const uint32_t readMs = node->readTimeoutMs ? node->readTimeoutMs : kReadTimeoutMs;
    if (const int32_t rc = ApplyTimeouts(node, readMs, timeoutMs); rc != 0) return rc;
    DWORD put = 0;
    if (!WriteFile(node->handle, buffer, *length, &put, nullptr)) return PipeFailure();
    *length = put;
    return 0;
}

int32_t readInterruptPipe(PTPDeviceNode* /*node*/, uint8_t* /*buffer*/, uint32_t* /*length*/,
                          uint32_t /*timeoutMs*/) {
    return kPtpErrInvalid;
}

int16_t readContainer(PTPDeviceNode* node, uint8_t* buffer, uint32_t* length) {
    return readPipe(node, buffer, length, kReadTimeoutMs) == 0 ? 0 : kPtpErrRead;
}

int16_t writeContainer(PTPDeviceNode* node, const uint8_t* buffer, uint32_t* length) {
    return writePipe(node, buffer, length, kWriteTimeoutMs) == 0 ? 0 : kPtpErrWrite;
}

size_t copyField(uint64_t value, uint8_t* destination, size_t n) {
    for (size_t i = 0; i < n; ++i) destination[i] = static_cast<uint8_t>(value >> (8 * i));
    return n;
}
