// PTP::DeviceInfo: a device's DeviceInfo dataset as a plain value, as
// PTP::Device::GetDeviceInfo returns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PTP {

// Strings the device sent empty are empty; arrays it sent empty are empty.
struct DeviceInfo {
    uint16_t StandardVersion = 0;
    uint32_t VendorExtensionID = 0;
    uint16_t VendorExtensionVersion = 0;
    std::u16string VendorExtensionDesc;
    uint16_t FunctionalMode = 0;
    std::vector<uint16_t> OperationsSupported;
    std::vector<uint16_t> EventsSupported;
    std::vector<uint16_t> DevicePropertiesSupported;
    std::vector<uint16_t> CaptureFormats;
    std::vector<uint16_t> ImageFormats;
    std::u16string Manufacturer;
    std::u16string Model;
    std::u16string DeviceVersion;
    std::u16string SerialNumber;

    bool operator==(const DeviceInfo&) const = default;
};

}  // namespace PTP
