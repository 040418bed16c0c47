// Device tree nodes through the configuration manager and SetupAPI.
#include "Apps/Vigilo/DeviceMonitor/DeviceNode.h"

#include <algorithm>
#include <memory>

#include "Apps/Vigilo/DeviceMonitor/DeviceMonitorException.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"

namespace DeviceMonitor {

namespace {

constexpr DWORD kInvalidParameter = ERROR_INVALID_PARAMETER;

bool Invalid(HDEVINFO set) { return set == INVALID_HANDLE_VALUE || set == nullptr; }

// The parent of a freshly built node; a failed lookup leaves it without one.
DEVINST ParentOrNone(HDEVINFO set, DEVINST devInst) {
    // Every exception from ReadParent is swallowed here, so a node is still built when its parent
    // cannot be read; the stored 0 then makes GetParent throw CR_NO_SUCH_DEVNODE later rather than
    // the constructor failing.
    try {
        return DeviceNode::ReadParent(set, devInst);
    } catch (...) {
        return 0;
    }
}

// A device's instance id by the size-then-text protocol.
std::u16string IdOf(DEVINST devInst, const char* sizeFailure, const char* idFailure) {
    // The reported size leaves out the terminating null, so the buffer gets one more slot: a size
    // of 28 gives a 29-char buffer. The resize then trims at the first null, so the string holds
    // only the id's own characters.
    ULONG length = 0;
    if (CONFIGRET cr = CM_Get_Device_ID_Size(&length, devInst, 0); cr != CR_SUCCESS) throw CR_Exception(cr, sizeFailure);
    std::u16string id(length + 1, u'\0');
    if (CONFIGRET cr = CM_Get_Device_IDW(devInst, id.data(), length + 1, 0); cr != CR_SUCCESS)
        throw CR_Exception(cr, idFailure);
    id.resize(std::char_traits<char16_t>::length(id.c_str()));
    return id;
}

}  // namespace

DeviceNode::DeviceNode() : m_set(INVALID_HANDLE_VALUE) {}

DeviceNode::DeviceNode(HDEVINFO set, DEVINST devInst) : m_set(set), m_devInst(devInst) {
    if (Invalid(set)) throw WindowsException(kInvalidParameter, "Invalid DEVINST Parameter.");
    // The id is read first because OpenDeviceInfo needs it; the parent is looked up last, after
    // the info has opened.
    m_id = ReadDeviceId(devInst);
    m_info = OpenDeviceInfo(set, m_id);
    m_parent = ParentOrNone(set, devInst);
}

// The id is stored exactly as the caller gave it, with no case folding, while the handle comes
// from CM_Locate_DevNodeW.
DeviceNode::DeviceNode(HDEVINFO set, const std::u16string& instanceId) : m_set(set), m_id(instanceId) {
    if (Invalid(set)) throw WindowsException(kInvalidParameter, "Invalid HDEVINFO Parameter.");
    if (instanceId.empty()) throw WindowsException(kInvalidParameter, "Invalid CString Parameter.");
    m_devInst = LocateDevNode(instanceId);
    m_info = OpenDeviceInfo(set, instanceId);
    m_parent = ParentOrNone(set, m_devInst);
}

// A default node fails here with ERROR_INVALID_HANDLE before the parent check. The returned parent
// is a full node that reads its own parent in turn, so each step up the tree looks one level
// ahead.
DeviceNode DeviceNode::GetParent() const {
    if (Invalid(m_set)) throw WindowsException(ERROR_INVALID_HANDLE, "Invalid device info set handle.");
    if (m_parent == 0) throw CR_Exception(CR_NO_SUCH_DEVNODE, "Unable to get parent device.");
    return DeviceNode(m_set, m_parent);
}

DEVINST DeviceNode::LocateDevNode(const std::u16string& instanceId) {
    if (instanceId.empty()) throw WindowsException(kInvalidParameter, "Invalid DevInstID Parameter.");
    DEVINST devInst = 0;
    if (CONFIGRET cr = CM_Locate_DevNodeW(&devInst, instanceId.c_str(), 0); cr != CR_SUCCESS)
        throw CR_Exception(cr, "Unable to locate DevNode.");
    return devInst;
}

SP_DEVINFO_DATA DeviceNode::OpenDeviceInfo(HDEVINFO set, const std::u16string& instanceId) {
    if (Invalid(set)) throw WindowsException(kInvalidParameter, "Invalid HDEVINFO Parameter.");
    if (instanceId.empty()) throw WindowsException(kInvalidParameter, "Invalid DevInstID Parameter.");
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof(info);
    if (!SetupDiOpenDeviceInfoW(set, instanceId.c_str(), nullptr, 0, &info))
        throw WindowsException(0, "Unable to open device info.");
    return info;
}

std::u16string DeviceNode::ReadDeviceId(DEVINST devInst) {
    return IdOf(devInst, "Unable to get device id size.", "Unable to get device id.");
}

// Each call enumerates the host controllers afresh. A present controller reports parent 0 even
// though the tree goes on above it, which is what stops upward walks at the controller.
DEVINST DeviceNode::ReadParent(HDEVINFO set, DEVINST devInst) {
    if (Invalid(set)) throw WindowsException(kInvalidParameter, "Invalid HDEVINFO parameter.");
    const std::u16string id = ReadDeviceId(devInst);
    const auto controllers = GetHostControllerIds();
    if (std::find(controllers.begin(), controllers.end(), id) != controllers.end()) return 0;
    DEVINST parent = 0;
    if (CONFIGRET cr = CM_Get_Parent(&parent, devInst, 0); cr != CR_SUCCESS)
        throw CR_Exception(cr, "Unable to get device parent.");
    return parent;
}

std::vector<std::u16string> GetHostControllerIds() {
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USB_HOST_CONTROLLER, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        throw WindowsException(GetLastError(), "Unable to get usb host controller device info");
    // The unique_ptr destroys the enumeration set on every exit, including the exceptions IdOf and
    // the final error check can throw.
    std::unique_ptr<void, BOOL (*)(HDEVINFO)> owner(set, [](HDEVINFO s) { return SetupDiDestroyDeviceInfoList(s); });
    std::vector<std::u16string> ids;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof(info);
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &info); ++index)
        ids.push_back(IdOf(info.DevInst, "Unable to get device id size.", "Unable to get device id."));
    // A normal enumeration ends with ERROR_NO_MORE_ITEMS. Any other error throws, and the ids
    // gathered so far are lost.
    if (DWORD error = GetLastError(); error != ERROR_NO_MORE_ITEMS)
        throw WindowsException(error, "Unable to get usb host controller device info");
    return ids;
}

}  // namespace DeviceMonitor
