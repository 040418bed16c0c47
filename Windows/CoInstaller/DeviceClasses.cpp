// Device classes, the installed device and its interfaces.
#include "Windows/CoInstaller/DeviceClasses.h"

#include <cstring>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/InterfaceDetail.h"
#include "Platform/fs/FileApi.h"

namespace CoInstaller {

namespace {

// Passed to every DeviceInterface's DeviceClass too; non-zero, so the base constructor's flags
// check passes.
constexpr DWORD kInterfaceFlags = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;

// Reads GetLastError when it is called, so it must follow the failing call before any other API
// call can change the error.
[[noreturn]] void ThrowLastError(const char* message) { throw WindowsException(GetLastError(), message); }

// The path of a detail: the terminated text behind its 4-byte size field.
}  // namespace

// The caller owns the returned set and frees it through DestroyDeviceInfoSet or a DeviceInfoList.
HDEVINFO CreateDeviceInfoSet(const GUID& classGuid, DWORD flags) {
    HDEVINFO set = SetupDiGetClassDevsW(&classGuid, nullptr, nullptr, flags);
    if (set == INVALID_HANDLE_VALUE) ThrowLastError("Unable to create device information set.");
    return set;
}

// Taking the handle by reference and resetting it makes a second call do nothing.
void DestroyDeviceInfoSet(HDEVINFO& set) {
    if (set != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set);
    set = INVALID_HANDLE_VALUE;
}

DeviceClass::DeviceClass(const GUID& classGuid, DWORD flags) : m_classGuid(classGuid), m_flags(flags) {
    if (classGuid == GUID{}) throw WindowsException(ERROR_INVALID_PARAMETER, "Invalid class guid.");
    if (flags == 0) throw WindowsException(ERROR_INVALID_PARAMETER, "Invalid flags.");
}

DeviceClass::~DeviceClass() = default;

// A device whose ClassGuid is all zero throws from DeviceClass, as the base constructor rejects
// GUID_NULL.
InstalledDevice::InstalledDevice(const SP_DEVINFO_DATA& data) : DeviceClass(data.ClassGuid, DIGCF_PRESENT), m_data(data) {}

std::vector<DeviceInterface> InstalledDevice::GetInterfaces(const GUID& interfaceClass) const {
    // The set lives as long as an interface enumerated from it does.
    auto set = std::make_shared<const DeviceInfoList>(CreateDeviceInfoSet(interfaceClass, kInterfaceFlags));
    std::vector<DeviceInterface> interfaces;
    // Only ERROR_NO_MORE_ITEMS ends the loop; another error throws and the interfaces collected so
    // far are dropped, freeing the set with its last shared owner.
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set->get(), nullptr, &interfaceClass, index, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
            ThrowLastError("Unable to get device interface.");
        }
        interfaces.emplace_back(set, data);
    }
    return interfaces;
}

DeviceInterface::DeviceInterface(std::shared_ptr<const DeviceInfoList> set, const SP_DEVICE_INTERFACE_DATA& data)
    : DeviceClass(data.InterfaceClassGuid, kInterfaceFlags), m_set(std::move(set)), m_data(data) {}

DeviceInterface::~DeviceInterface() { Close(); }

DeviceInterface::DeviceInterface(const DeviceInterface& other)
    : DeviceClass(other), m_set(other.m_set), m_data(other.m_data) {}

// The self check keeps Close from shutting this object's own connection; Close runs first so the
// old handle is released before the data is replaced, and the copy's connection stays closed.
DeviceInterface& DeviceInterface::operator=(const DeviceInterface& other) {
    if (this == &other) return *this;
    Close();
    DeviceClass::operator=(other);
    m_set = other.m_set;
    m_data = other.m_data;
    return *this;
}

std::vector<BYTE> DeviceInterface::QueryDetail(SP_DEVINFO_DATA* device) const {
    // An interface built without a set passes INVALID_HANDLE_VALUE, and the detail read fails and
    // throws.
    const HDEVINFO set = m_set ? m_set->get() : INVALID_HANDLE_VALUE;
    InterfaceDetailStep failed{};
    auto detail = ReadInterfaceDetail(set, m_data, device, &failed);
    // failed tells which of the two detail calls failed, choosing the message; the error code is
    // the one that call left.
    if (!detail)
        ThrowLastError(failed == InterfaceDetailStep::eSize ? "Unable to get device interface detail size."
                                                            : "Unable to get device interface detail.");
    return std::move(*detail);
}

std::vector<BYTE> DeviceInterface::GetDetail() const { return QueryDetail(nullptr); }

std::u16string DeviceInterface::GetDevicePath() const {
    const auto detail = GetDetail();
    if (detail.empty()) throw WindowsException(ERROR_NOT_READY, "Invalid device interface detail data buffer.");
    return InterfaceDetailPath(detail);
}

std::u16string DeviceInterface::GetDeviceInstanceId() const {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // Called only to fill device; the detail bytes are discarded.
    QueryDetail(&device);
    WCHAR id[1024] = {};
    if (!SetupDiGetDeviceInstanceIdW(m_set->get(), &device, id, 1024, nullptr))
        ThrowLastError("Unable to get device instance id.");
    return id;
}

void DeviceInterface::Open(DWORD desiredAccess) {
    const std::u16string path = GetDevicePath();
    if (path.empty()) throw WindowsException(ERROR_NOT_READY, "Invalid device path.");
    // The path is read and checked first, so its errors come before the already-open one, which
    // leaves the existing handle in place.
    if (IsOpen()) throw WindowsException(ERROR_NOT_READY, "Device connection already open.");
    // Share mode 0 asks for the device alone while this connection is open.
    HANDLE h = CreateFileW(path.c_str(), desiredAccess, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) ThrowLastError("Unable to open device connection.");
    m_connection = h;
}

void DeviceInterface::Close() {
    if (IsOpen()) CloseHandle(m_connection);
    m_connection = INVALID_HANDLE_VALUE;
}

std::vector<BYTE> DeviceInterface::IoControl(DWORD controlCode, const std::vector<BYTE>& input) {
    if (input.empty()) return {};
    if (!IsOpen()) throw -1;
    // Copied because DeviceIoControl takes its input through a non-const pointer.
    std::vector<BYTE> in = input;
    std::vector<BYTE> out(1024, 0);
    DWORD returned = 0;
    if (!DeviceIoControl(m_connection, controlCode, in.data(), static_cast<DWORD>(in.size()), out.data(),
                         static_cast<DWORD>(out.size()), &returned, nullptr))
        throw -1;
    return {};
}

}  // namespace CoInstaller
