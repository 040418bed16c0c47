// Where the machine plugs its simulated camera in: the camera's USB ids and
// the device interface class of still-image devices, under which the host
// opens its bulk pipes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/devices/DeviceInterfacePath.h"

namespace Camera {

constexpr uint16_t kCameraVendorId = 0x7A51;
constexpr uint16_t kCameraProductId = 0x7C01;
constexpr char16_t kStillImageInterfaceGuid[] = u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// The interface path of the camera with this serial number (the device instance).
inline std::u16string CameraDevicePath(std::u16string_view serialNumber) {
    return MakeDeviceInterfacePath(kCameraVendorId, kCameraProductId, serialNumber, kStillImageInterfaceGuid);
}

}  // namespace Camera
