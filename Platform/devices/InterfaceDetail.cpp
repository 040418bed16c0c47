// The two-call read of a device interface's detail.
#include "Platform/devices/InterfaceDetail.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"

std::optional<std::vector<BYTE>> ReadInterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA data,
                                                     SP_DEVINFO_DATA* device, InterfaceDetailStep* failed) {
    // The first call passes no buffer and a zero size only to learn `size`;
    // ERROR_INSUFFICIENT_BUFFER is the expected failure, any other failure ends the read, and a
    // success also goes on to the second call.
    DWORD size = 0;
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        if (failed) *failed = InterfaceDetailStep::eSize;
        return std::nullopt;
    }
    // The buffer is at least the fixed record's size, so writing cbSize and casting stay in bounds
    // even when `size` came back smaller or zero.
    std::vector<BYTE> detail(std::max<size_t>(size, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)), 0);
    // cbSize must hold the fixed record's size, not the buffer's; memcpy writes it without
    // assuming the byte vector is aligned for a DWORD.
    const DWORD fixedSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    std::memcpy(detail.data(), &fixedSize, sizeof fixedSize);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detail.data()),
                                          static_cast<DWORD>(detail.size()), nullptr, device)) {
        if (failed) *failed = InterfaceDetailStep::eDetail;
        return std::nullopt;
    }
    return detail;
}

std::u16string InterfaceDetailPath(std::span<const BYTE> detail) {
    constexpr size_t kPathAt = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
    std::u16string path;
    // Walks two bytes at a time from DevicePath's offset; `at + 1 < size` takes only whole
    // characters, so an odd trailing byte is dropped, and a path without a terminator runs to the
    // buffer's end.
    for (size_t at = kPathAt; at + 1 < detail.size(); at += sizeof(char16_t)) {
        char16_t c;
        std::memcpy(&c, detail.data() + at, sizeof c);
        if (c == u'\0') break;
        path.push_back(c);
    }
    return path;
}
