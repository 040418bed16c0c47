// One present device interface of a volume or USB device: its device path,
// the NT device name behind it, its drive letter and whether it is a picture
// source that can be used (a volume whose root lists, a camera that answers).
#pragma once

#include <string>
#include <vector>

#include "Platform/devices/SetupApi.h"

namespace DeviceMonitor {

class DeviceInterface {
public:
    // Reads the interface's path, NT device name and drive letter; opens no
    // device. What cannot be found after the path stays empty.
    DeviceInterface(HDEVINFO set, const SP_DEVICE_INTERFACE_DATA& data);
    virtual ~DeviceInterface() = default;
    DeviceInterface(const DeviceInterface&) = default;
    DeviceInterface& operator=(const DeviceInterface&) = default;

    HDEVINFO GetDeviceInfoSet() const { return m_set; }
    const SP_DEVICE_INTERFACE_DATA& GetInterfaceData() const { return m_data; }
    std::u16string GetDevicePath() const { return m_devicePath; }
    std::u16string GetNtDeviceName() const { return m_ntDeviceName; }
    GUID GetInterfaceClassGuid() const { return m_data.InterfaceClassGuid; }
    std::u16string GetDriveLetter() const { return m_driveLetter; }
    bool IsUsable() const { return m_usable; }
    // The device instance id the device path names, in upper case.
    std::u16string GetDeviceInstanceId() const;
    // Opens the source: a volume's root is listed, a USB device is asked for
    // its PTP DeviceInfo. Never throws.
    void TestUsable();

private:
    HDEVINFO m_set;
    SP_DEVICE_INTERFACE_DATA m_data;
    std::u16string m_devicePath;
    std::u16string m_ntDeviceName;
    std::u16string m_driveLetter;
    bool m_usable = false;
};

// The device instance id within a "\\?\" device path, upper-cased.
std::u16string DeviceInstanceIdFromPath(const std::u16string& devicePath);

// Appends the active interfaces of one class in the set, in enumeration order.
void EnumerateInterfaces(HDEVINFO set, const GUID& interfaceClass, std::vector<DeviceInterface>& interfaces);

// Appends to `kept`, in candidate order, the usable candidates that lie below
// a device whose instance id holds one of `watchedIds` (letter case ignored).
void FilterBelowWatchedDevices(const std::vector<DeviceInterface>& candidates,
                               const std::vector<std::u16string>& watchedIds, std::vector<DeviceInterface>& kept);

}  // namespace DeviceMonitor
