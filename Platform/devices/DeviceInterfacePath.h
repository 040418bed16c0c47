// Device interface paths of USB devices, in the shape Windows gives them:
//   \\?\usb#vid_04a9&pid_3110#5&2b5c3c4e&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}
// prefix, vendor and product id, the device instance, the interface class GUID.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DeviceInterfacePath {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::u16string instance;       // between the second and third '#'; never empty, no '#'
    std::u16string interfaceGuid;  // with its braces, as written in the path
};

// Builds the path; hex digits in lower case as Windows writes them. The
// GUID is given with or without braces.
std::u16string MakeDeviceInterfacePath(uint16_t vendorId, uint16_t productId, std::u16string_view instance,
                                       std::u16string_view interfaceGuid);

// Reads a path of that shape (letter case ignored); nullopt for anything else.
std::optional<DeviceInterfacePath> ParseDeviceInterfacePath(std::u16string_view path);
