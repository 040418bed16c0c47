// Device interfaces of volumes and USB devices, and the walk that keeps those
// below a watched device.
#include "Apps/Vigilo/DeviceMonitor/DeviceInterface.h"

#include <cstring>

#include "Apps/Vigilo/DeviceMonitor/DeviceMonitorException.h"
#include "Apps/Vigilo/DeviceMonitor/DeviceNode.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/fs/FileApi.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"

namespace DeviceMonitor {

namespace {

std::u16string Upper(std::u16string text) {
    for (auto& c : text) c = FoldUpper(c);
    return text;
}

std::u16string ReadDevicePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA data) {
    DWORD size = 0;
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        throw WindowsException(GetLastError(), "Unable to get device interface detail size.");
    std::vector<BYTE> buffer(std::max<DWORD>(size, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, static_cast<DWORD>(buffer.size()), nullptr, nullptr))
        throw WindowsException(GetLastError(), "Unable to get device interface detail.");
    // The path starts right behind the size field and ends at its terminator.
    const size_t offset = sizeof(DWORD);
    std::u16string path((buffer.size() - offset) / sizeof(WCHAR), u'\0');
    std::memcpy(path.data(), buffer.data() + offset, path.size() * sizeof(WCHAR));
    path.resize(std::char_traits<char16_t>::length(path.c_str()));
    return path;
}

bool RootLists(const std::u16string& driveLetter) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((driveLetter + u"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// A camera answers GetDeviceInfo outside a session; any PTP response counts.
bool AnswersDeviceInfo(const std::u16string& devicePath) {
    PTP::Transport transport(devicePath.c_str(), static_cast<uint32_t>(devicePath.size() * sizeof(WCHAR)));
    auto device = transport.OpenDevice(1);
    device->GetDeviceInfo();
    return true;
}

// True when some ancestor of the candidate's node (not the node itself) holds
// a watched id; the walk stops at a host controller or the tree's root.
bool LiesBelowWatchedDevice(const DeviceInterface& candidate, const std::vector<std::u16string>& upperWatchedIds,
                            const std::vector<std::u16string>& controllers) {
    DeviceNode node(candidate.GetDeviceInfoSet(), candidate.GetDeviceInstanceId());
    for (;;) {
        if (std::find(controllers.begin(), controllers.end(), node.GetDeviceId()) != controllers.end()) return false;
        DeviceNode parent;
        try {
            parent = node.GetParent();
        } catch (...) {
            return false;
        }
        const std::u16string parentId = Upper(parent.GetDeviceId());
        for (const auto& watched : upperWatchedIds)
            if (parentId.find(watched) != std::u16string::npos) return true;
        node = parent;
    }
}

}  // namespace

DeviceInterface::DeviceInterface(HDEVINFO set, const SP_DEVICE_INTERFACE_DATA& data) : m_set(set), m_data(data) {
    if (set == INVALID_HANDLE_VALUE || set == nullptr)
        throw WindowsException(ERROR_INVALID_PARAMETER, "Invalid HDEVINFO parameter.");
    m_devicePath = ReadDevicePath(set, data);
}

std::u16string DeviceInterface::GetDeviceInstanceId() const { return DeviceInstanceIdFromPath(m_devicePath); }

void DeviceInterface::TestUsable() {
    try {
        if (m_data.InterfaceClassGuid == GUID_DEVINTERFACE_VOLUME)
            m_usable = !m_driveLetter.empty() && RootLists(m_driveLetter);
        else if (m_data.InterfaceClassGuid == GUID_DEVINTERFACE_USB_DEVICE)
            m_usable = AnswersDeviceInfo(m_devicePath);
        else
            m_usable = false;
    } catch (...) {
        m_usable = false;
    }
}

std::u16string DeviceInstanceIdFromPath(const std::u16string& devicePath) {
    if (devicePath.empty()) throw WindowsException(ERROR_INVALID_PARAMETER, "Invalid DevInstID parameter.");
    std::u16string id = devicePath;
    if (id.rfind(u"\\\\?\\", 0) == 0) id.erase(0, 4);
    if (const auto classPart = id.rfind(u'#'); classPart != std::u16string::npos) id.resize(classPart);
    for (auto& c : id)
        if (c == u'#') c = u'\\';
    return Upper(std::move(id));
}

void EnumerateInterfaces(HDEVINFO set, const GUID& interfaceClass, std::vector<DeviceInterface>& interfaces) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof(data);
    DWORD index = 0;
    for (; SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, index, &data); ++index)
        if (data.Flags & SPINT_ACTIVE) interfaces.emplace_back(set, data);
    if (DWORD error = GetLastError(); error != ERROR_NO_MORE_ITEMS)
        throw WindowsException(error, "Unable to enumerate device interfaces.");
}

void FilterBelowWatchedDevices(const std::vector<DeviceInterface>& candidates,
                               const std::vector<std::u16string>& watchedIds, std::vector<DeviceInterface>& kept,
                               const ProbeAnswers* earlier, ProbeAnswers* answers) {
    const auto controllers = GetHostControllerIds();
    std::vector<std::u16string> upperWatchedIds;
    for (const auto& id : watchedIds) upperWatchedIds.push_back(Upper(id));
    for (const auto& candidate : candidates) {
        // A candidate whose node cannot be found (an id the path does not give
        // back) is dropped alone; the other candidates are still walked.
        bool below = false;
        try {
            below = LiesBelowWatchedDevice(candidate, upperWatchedIds, controllers);
        } catch (const Exception&) {
            below = false;
        }
        if (!below) continue;
        DeviceInterface tested = candidate;
        const bool camera = candidate.GetInterfaceClassGuid() == GUID_DEVINTERFACE_USB_DEVICE;
        const auto known = earlier && camera ? earlier->find(candidate.GetDevicePath()) : ProbeAnswers::const_iterator{};
        if (earlier && camera && known != earlier->end())
            tested.RecallUsable(known->second);
        else
            tested.TestUsable();
        if (answers && camera) (*answers)[candidate.GetDevicePath()] = tested.IsUsable();
        if (tested.IsUsable()) kept.push_back(tested);
    }
}

}  // namespace DeviceMonitor
