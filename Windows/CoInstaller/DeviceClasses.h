// The co-installer's classes over the device installation functions: a
// device setup or interface class with its enumeration flags, the device
// being installed, and one device interface with its detail, its device path
// and a connection that carries device I/O control requests. Every failure
// is thrown as WindowsException with the call's error, except a failed
// control request, which throws the integer -1.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/devices/SetupApi.h"
#include "Windows/CoInstaller/DeviceExceptions.h"

namespace CoInstaller {

// A device information set from SetupDiGetClassDevsW (class, no enumerator,
// no window, flags); throws "Unable to create device information set.".
HDEVINFO CreateDeviceInfoSet(const GUID& classGuid, DWORD flags);
// Destroys a valid set and leaves INVALID_HANDLE_VALUE behind.
void DestroyDeviceInfoSet(HDEVINFO& set);

// An owned device information set, destroyed with its last owner.
class DeviceInfoList {
public:
    explicit DeviceInfoList(HDEVINFO set) : m_set(set) {}
    ~DeviceInfoList() { DestroyDeviceInfoSet(m_set); }
    DeviceInfoList(const DeviceInfoList&) = delete;
    DeviceInfoList& operator=(const DeviceInfoList&) = delete;
    HDEVINFO get() const { return m_set; }

private:
    HDEVINFO m_set;
};

class DeviceClass {
public:
    DeviceClass() = default;
    // GUID_NULL and flags 0 throw (87, "Invalid class guid." / "Invalid flags.").
    DeviceClass(const GUID& classGuid, DWORD flags);
    virtual ~DeviceClass();
    DeviceClass(const DeviceClass&) = default;
    DeviceClass& operator=(const DeviceClass&) = default;

    const GUID& classGuid() const { return m_classGuid; }
    DWORD flags() const { return m_flags; }

private:
    GUID m_classGuid{};
    DWORD m_flags = 0;
};

class DeviceInterface;

// The device the device installer is installing, from the data it handed over.
class InstalledDevice : public DeviceClass {
public:
    explicit InstalledDevice(const SP_DEVINFO_DATA& data);
    ~InstalledDevice() override = default;

    const SP_DEVINFO_DATA& data() const { return m_data; }
    // Every present interface of the class in the system, in enumeration
    // order, not only the installed device's; throws "Unable to get device
    // interface." when the enumeration fails other than at its end.
    std::vector<DeviceInterface> GetInterfaces(const GUID& interfaceClass) const;

private:
    SP_DEVINFO_DATA m_data;
};

class DeviceInterface : public DeviceClass {
public:
    // `set` is the enumeration's set: the interface data is valid in it
    // only, so every interface of one enumeration shares it, and it goes
    // with the last of them.
    DeviceInterface(std::shared_ptr<const DeviceInfoList> set, const SP_DEVICE_INTERFACE_DATA& data);
    // Closes an open connection.
    ~DeviceInterface() override;
    // A copy carries the class, flags and interface data; its connection starts closed.
    DeviceInterface(const DeviceInterface& other);
    DeviceInterface& operator=(const DeviceInterface& other);

    SP_DEVICE_INTERFACE_DATA GetInterfaceData() const { return m_data; }
    // The bytes of the interface's SP_DEVICE_INTERFACE_DETAIL_DATA_W.
    std::vector<BYTE> GetDetail() const;
    std::u16string GetDevicePath() const;
    // The instance id of the device the interface belongs to.
    std::u16string GetDeviceInstanceId() const;

    void Open(DWORD desiredAccess);
    void Close();
    bool IsOpen() const { return m_connection != INVALID_HANDLE_VALUE; }
    // One DeviceIoControl with the whole input on the open connection; the
    // driver's output is not passed back, so the result is always empty. An
    // empty input sends nothing; a closed connection or a refused request
    // throws the integer -1.
    std::vector<BYTE> IoControl(DWORD controlCode, const std::vector<BYTE>& input);

private:
    // The detail and, when asked for, the interface's device.
    std::vector<BYTE> QueryDetail(SP_DEVINFO_DATA* device) const;

    std::shared_ptr<const DeviceInfoList> m_set;
    SP_DEVICE_INTERFACE_DATA m_data;
    HANDLE m_connection = INVALID_HANDLE_VALUE;
};

}  // namespace CoInstaller
