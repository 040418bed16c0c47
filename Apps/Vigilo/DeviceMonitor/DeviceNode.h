// One node of the Plug and Play device tree with its parent, as the media
// watcher walks from a volume or USB device up towards the host controller.
#pragma once

#include <string>
#include <vector>

#include "Platform/devices/ConfigManager.h"
#include "Platform/devices/SetupApi.h"

namespace DeviceMonitor {

class DeviceNode {
public:
    // An empty node, to be assigned later.
    DeviceNode();
    // The node of a device instance handle; the set is borrowed, never destroyed.
    DeviceNode(HDEVINFO set, DEVINST devInst);
    // The node of a device instance id, which is kept as given.
    DeviceNode(HDEVINFO set, const std::u16string& instanceId);
    virtual ~DeviceNode() = default;
    DeviceNode(const DeviceNode&) = default;
    DeviceNode& operator=(const DeviceNode&) = default;

    std::u16string GetDeviceId() const { return m_id; }
    DEVINST GetDevInst() const { return m_devInst; }
    // The parent's node; CR_Exception CR_NO_SUCH_DEVNODE when there is none.
    DeviceNode GetParent() const;

    static DEVINST LocateDevNode(const std::u16string& instanceId);
    static SP_DEVINFO_DATA OpenDeviceInfo(HDEVINFO set, const std::u16string& instanceId);
    static std::u16string ReadDeviceId(DEVINST devInst);
    // 0 for a present USB host controller, else the tree's parent.
    static DEVINST ReadParent(HDEVINFO set, DEVINST devInst);

private:
    HDEVINFO m_set;
    DEVINST m_devInst = 0;
    SP_DEVINFO_DATA m_info{};
    std::u16string m_id;
    DEVINST m_parent = 0;
};

// The instance ids of the present USB host controllers, in enumeration order.
std::vector<std::u16string> GetHostControllerIds();

}  // namespace DeviceMonitor
