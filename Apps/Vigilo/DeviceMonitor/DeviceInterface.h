// One present device interface of a volume or USB device: its device path,
// the NT device name behind it, its drive letter and whether it is a picture
// source that can be used (a volume whose root lists, a camera that answers).
#pragma once

#include <map>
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
    // The drive letter ("E:") of the volume at a device path, or "".
    static std::u16string FindDriveLetter(const std::u16string& devicePath);
    // Opens the source: a volume's root is listed, a USB device is asked for
    // its PTP DeviceInfo. Never throws.
    void TestUsable();
    // Whether the last usable test got the device's own answer: a DeviceInfo,
    // or something that is none. A probe that could not be made (the device
    // held by another program, a pipe that failed or stayed silent) is no
    // answer, and may be tried again.
    bool Answered() const { return m_answered; }
    // Takes the answer of an earlier usable test of the same device.
    void RecallUsable(bool usable) {
        m_usable = usable;
        m_answered = true;
    }

private:
    HDEVINFO m_set;
    SP_DEVICE_INTERFACE_DATA m_data;
    std::u16string m_devicePath;
    std::u16string m_ntDeviceName;
    std::u16string m_driveLetter;
    bool m_usable = false;
    bool m_answered = false;
};

// The target of the device path's link in the DOS device namespace.
std::u16string QueryNtDeviceName(const std::u16string& devicePath);

// Appends the names of the links of object directory `directory` that point
// to `ntDeviceName` (letter case ignored); false when the directory cannot
// be opened. Names found before a failing read stay in the list.
bool FindSymbolicLinksTo(const std::u16string& directory, const std::u16string& ntDeviceName,
                         std::vector<std::u16string>& names);

// The device instance id within a "\\?\" device path, upper-cased.
std::u16string DeviceInstanceIdFromPath(const std::u16string& devicePath);

// Appends the active interfaces of one class in the set, in enumeration order.
void EnumerateInterfaces(HDEVINFO set, const GUID& interfaceClass, std::vector<DeviceInterface>& interfaces);

// The answers of the PTP probes of USB devices, by device path.
using ProbeAnswers = std::map<std::u16string, bool>;

// Appends to `kept`, in candidate order, the usable candidates that lie below
// a device whose instance id holds one of `watchedIds` (letter case ignored).
// A USB device found in `earlier` keeps that answer and is not asked again;
// every USB device that answered its probe, or was recalled, is entered in
// `answers`; one whose probe failed is asked again next time.
void FilterBelowWatchedDevices(const std::vector<DeviceInterface>& candidates,
                               const std::vector<std::u16string>& watchedIds, std::vector<DeviceInterface>& kept,
                               const ProbeAnswers* earlier = nullptr, ProbeAnswers* answers = nullptr);

}  // namespace DeviceMonitor
