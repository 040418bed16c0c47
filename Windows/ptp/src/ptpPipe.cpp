// The transport's pipe level on the platform: the device interface path is
// opened as a file, and each container read or write is one ReadFile or
// WriteFile on that handle under the pipe time-outs.
#include "Windows/ptp/src/ptpPipe.h"

#include <algorithm>
#include <optional>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/PipeControl.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/FileApi.h"
#include "Windows/ptp/src/ptpWire.h"

namespace {

// Device interface classes: a still-image device's interface, and the USB
// device itself.
constexpr char16_t kGuidStillImage[] = u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
constexpr char16_t kGuidUsbDevice[] = u"{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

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

// The still-image interface a path names: the path itself for a still-image
// interface, the same device's still-image interface for the path of a USB
// device (as the device tree lists it); nothing for any other path.
std::optional<std::u16string> StillImagePath(const std::u16string& path) {
    const std::optional<DeviceInterfacePath> parsed = ParseDeviceInterfacePath(path);
    if (!parsed) return std::nullopt;
    if (EqualsNoCase(parsed->interfaceGuid, kGuidStillImage)) return path;
    if (EqualsNoCase(parsed->interfaceGuid, kGuidUsbDevice))
        return MakeDeviceInterfacePath(parsed->vendorId, parsed->productId, parsed->instance, kGuidStillImage);
    return std::nullopt;
}

// Container reads of kPacketSize rounded up to whole packets of the bulk IN
// endpoint. A handle that does not say, or says something no bulk endpoint
// has, is read in kPacketSize.
uint32_t ReadUnit(HANDLE h) {
    DWORD packetSize = 0;
    DWORD returned = 0;
    if (!DeviceIoControl(h, IOCTL_PIPE_GET_PACKET_SIZE, nullptr, 0, &packetSize, sizeof packetSize, &returned,
                         nullptr) ||
        returned != sizeof packetSize)
        return kPacketSize;
    const bool bulkSize = packetSize >= 8 && packetSize <= kMaxReadUnit && (packetSize & (packetSize - 1)) == 0;
    if (!bulkSize) return kPacketSize;
    return static_cast<uint32_t>(std::max<size_t>(kPacketSize, packetSize));
}

}  // namespace

int16_t openDeviceNode(PTPDeviceNode* node) {
    if (!node) return kPtpErrArgument;
    // Only a camera's still-image interface is opened. Anything else (a
    // printer's interface, a file in the long "\\?\C:\" form, a network
    // share) is refused before it is opened, so no command container is
    // ever written to a device or file that does not speak PTP.
    const std::optional<std::u16string> stillImage = StillImagePath(node->path);
    if (!stillImage) return kPtpErrNotOpen;
    HANDLE h = CreateFileW(stillImage->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // A closed node keeps a null handle, never INVALID_HANDLE_VALUE.
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return kPtpErrNotOpen;
    node->handle = h;
    node->readTimeoutMs = 0;
    node->writeTimeoutMs = 0;
    node->readUnit = ReadUnit(h);
    node->hasAbandoned = false;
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
