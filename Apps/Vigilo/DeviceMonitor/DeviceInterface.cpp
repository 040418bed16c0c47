// Device interfaces of volumes and USB devices, and the walk that keeps those
// below a watched device.
#include "Apps/Vigilo/DeviceMonitor/DeviceInterface.h"

#include <cstring>
#include <optional>

#include "Apps/Vigilo/DeviceMonitor/DeviceMonitorException.h"
#include "Apps/Vigilo/DeviceMonitor/DeviceNode.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/devices/InterfaceDetail.h"
#include "Platform/devices/ObjectNamespace.h"
#include "Platform/fs/FileApi.h"
#include "Windows/ptp/src/ptpTransport.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"

namespace DeviceMonitor {

namespace {

std::u16string Upper(std::u16string text) {
    for (auto& c : text) c = FoldUpper(c);
    return text;
}

std::u16string ReadDevicePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA data) {
    InterfaceDetailStep failed{};
    const auto detail = ReadInterfaceDetail(set, data, nullptr, &failed);
    if (!detail)
        throw WindowsException(GetLastError(), failed == InterfaceDetailStep::eSize
                                                   ? "Unable to get device interface detail size."
                                                   : "Unable to get device interface detail.");
    return InterfaceDetailPath(*detail);
}

constexpr char16_t kDevicePathPrefix[] = u"\\\\?\\";
constexpr DWORD kDosDeviceChars = 520;
constexpr size_t kObjectBufferBytes = 2048;

// The named object opened with `open` (a directory or link opener).
template <class Open>
NTSTATUS OpenObject(Open open, const std::u16string& name, ACCESS_MASK access, HANDLE& handle) {
    UNICODE_STRING text;
    RtlInitUnicodeString(&text, name.c_str());
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    return open(&handle, access, &attributes);
}

// Whether the link `name` points to `wanted`; nullopt when the link cannot
// be opened or read.
std::optional<bool> LinkPointsTo(const std::u16string& name, PCUNICODE_STRING wanted) {
    HANDLE link = nullptr;
    if (!NT_SUCCESS(OpenObject(NtOpenSymbolicLinkObject, name, SYMBOLIC_LINK_QUERY, link))) return std::nullopt;
    std::vector<WCHAR> buffer(kObjectBufferBytes / sizeof(WCHAR));
    UNICODE_STRING target{0, static_cast<USHORT>(kObjectBufferBytes), buffer.data()};
    const NTSTATUS status = NtQuerySymbolicLinkObject(link, &target, nullptr);
    NtClose(link);
    if (!NT_SUCCESS(status)) return std::nullopt;
    return RtlCompareUnicodeString(&target, wanted, TRUE) == 0;
}

bool RootLists(const std::u16string& driveLetter) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((driveLetter + u"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// Results of the PTP layer that say the probe could not be made: the device
// did not open (another program holds it), or a pipe failed or timed out.
bool IsFailedProbe(int result) { return result == kPtpErrNotOpen || result == kPtpErrWrite || result == kPtpErrRead; }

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
    // What cannot be found of the names leaves the rest empty; the record
    // stands with its path.
    try {
        m_ntDeviceName = QueryNtDeviceName(m_devicePath);
        m_driveLetter = FindDriveLetter(m_devicePath);
    } catch (...) {
    }
}

std::u16string DeviceInterface::FindDriveLetter(const std::u16string& devicePath) {
    const std::u16string ntDeviceName = QueryNtDeviceName(devicePath);
    std::vector<std::u16string> names;
    // "\??" only stands in for a system without "\GLOBAL??".
    if (!FindSymbolicLinksTo(u"\\GLOBAL??", ntDeviceName, names)) FindSymbolicLinksTo(u"\\??", ntDeviceName, names);
    for (const auto& name : names)
        if (name.size() == 2 && name[1] == u':') return name;
    return {};
}

std::u16string QueryNtDeviceName(const std::u16string& devicePath) {
    std::u16string link = devicePath;
    if (link.rfind(kDevicePathPrefix, 0) == 0) link.erase(0, 4);
    std::vector<WCHAR> target(kDosDeviceChars, u'\0');
    if (QueryDosDeviceW(link.c_str(), target.data(), kDosDeviceChars) == 0)
        throw WindowsException(GetLastError(), "Unable to query dos device.");
    target.back() = u'\0';
    return std::u16string(target.data());
}

bool FindSymbolicLinksTo(const std::u16string& directory, const std::u16string& ntDeviceName,
                         std::vector<std::u16string>& names) {
    HANDLE handle = nullptr;
    if (!NT_SUCCESS(OpenObject(NtOpenDirectoryObject, directory, DIRECTORY_QUERY | READ_CONTROL, handle))) return false;
    UNICODE_STRING wanted;
    RtlInitUnicodeString(&wanted, ntDeviceName.c_str());
    const std::u16string prefix = directory.ends_with(u'\\') ? directory : directory + u"\\";
    std::vector<uint64_t> buffer(kObjectBufferBytes / sizeof(uint64_t));  // aligned for the records
    ULONG context = 0;
    // One entry a read; the scan ends at the directory's end or at the first
    // read, open or query that fails, keeping what it found.
    while (NT_SUCCESS(NtQueryDirectoryObject(handle, buffer.data(), kObjectBufferBytes, TRUE, FALSE, &context, nullptr))) {
        const auto* entry = reinterpret_cast<const OBJECT_DIRECTORY_INFORMATION*>(buffer.data());
        const std::u16string_view type(entry->TypeName.Buffer, entry->TypeName.Length / sizeof(WCHAR));
        if (type != u"SymbolicLink") continue;
        const std::u16string name(entry->Name.Buffer, entry->Name.Length / sizeof(WCHAR));
        const auto points = LinkPointsTo(prefix + name, &wanted);
        if (!points) break;
        if (*points) names.push_back(name);
    }
    NtClose(handle);
    return true;
}

std::u16string DeviceInterface::GetDeviceInstanceId() const { return DeviceInstanceIdFromPath(m_devicePath); }

void DeviceInterface::TestUsable() {
    try {
        if (m_data.InterfaceClassGuid == GUID_DEVINTERFACE_VOLUME) {
            // The letter as it stands now: the card may have gone since.
            const std::u16string letter = FindDriveLetter(m_devicePath);
            m_usable = !letter.empty() && RootLists(letter);
            m_answered = true;
        } else if (m_data.InterfaceClassGuid == GUID_DEVINTERFACE_USB_DEVICE) {
            m_answered = false;
            try {
                m_usable = AnswersDeviceInfo(m_devicePath);
                m_answered = true;
            } catch (const PTP::PTPException& e) {
                m_usable = false;
                m_answered = !IsFailedProbe(e.result);
            }
        } else {
            m_usable = false;
            m_answered = true;
        }
    } catch (...) {
        m_usable = false;
        m_answered = false;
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
        if (answers && camera && tested.Answered()) (*answers)[candidate.GetDevicePath()] = tested.IsUsable();
        if (tested.IsUsable()) kept.push_back(tested);
    }
}

}  // namespace DeviceMonitor
