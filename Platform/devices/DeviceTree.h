// The machine's Plug and Play device tree as SetupAPI and the configuration
// manager see it: every present device node with its instance id, its
// parent, its setup class, its registry properties and its device
// interfaces. The device service owns the tree; a process reads it from the
// machine's device service from its start (DeviceServiceClient.h), or
// through the source it was given (a test's own tree or service). With an
// empty source a process sees no devices.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/com/Guid.h"

// Device setup classes.
constexpr GUID GUID_DEVCLASS_PRINTER = MakeGuid("4D36E979-E325-11CE-BFC1-08002BE10318");
constexpr GUID GUID_DEVCLASS_USB = MakeGuid("36FC9E60-C465-11CF-8056-444553540000");
constexpr GUID GUID_DEVCLASS_IMAGE = MakeGuid("6BDD1FC6-810F-11D0-BEC7-08002BE2092F");
constexpr GUID GUID_DEVCLASS_DISKDRIVE = MakeGuid("4D36E967-E325-11CE-BFC1-08002BE10318");
constexpr GUID GUID_DEVCLASS_VOLUME = MakeGuid("71A27CDD-812A-11D0-BEC7-08002BE2092F");

// Device interface classes.
constexpr GUID GUID_DEVINTERFACE_USB_DEVICE = MakeGuid("A5DCBF10-6530-11D2-901F-00C04FB951ED");
constexpr GUID GUID_DEVINTERFACE_USB_HUB = MakeGuid("F18A0E88-C30C-11D0-8815-00A0C906BED8");
constexpr GUID GUID_DEVINTERFACE_USB_HOST_CONTROLLER = MakeGuid("3ABF6F2D-71C4-462A-8A92-1E6861E6AF27");
constexpr GUID GUID_DEVINTERFACE_VOLUME = MakeGuid("53F5630D-B6BF-11D0-94F2-00A0C91EFB8B");

struct DeviceInterfaceRecord {
    GUID classGuid{};
    std::u16string path;  // "\\?\usb#vid_7a51&pid_6c02#...#{...}"
};

struct DeviceNodeRecord {
    std::u16string instanceId;  // "USB\VID_7A51&PID_6C02\VPP7700001234"
    std::u16string parentId;    // empty for the root of the tree
    GUID classGuid{};           // the setup class; all zero for none
    std::u16string className;   // "Printer", "USB"
    std::vector<std::u16string> hardwareIds;
    std::vector<std::u16string> compatibleIds;
    std::u16string description;
    std::u16string manufacturer;
    std::u16string friendlyName;
    std::u16string service;  // the function driver, "usbprint"
    std::vector<DeviceInterfaceRecord> interfaces;
    // The node's device object ("\Device\HarddiskVolume3"), which the DOS
    // device names of its interfaces point to; empty for a node without
    // names in the object namespace (ObjectNamespace.h).
    std::u16string deviceObject;
    // Further DOS device names of the node: a volume's "E:" and "Volume{...}".
    std::vector<std::u16string> dosNames;
};

// Answers the nodes of the tree, parents before their children, or a Win32
// error (the service cannot be reached).
using DeviceTreeSource = std::function<DWORD(std::vector<DeviceNodeRecord>& nodes)>;

// Sets the process's source; an empty one leaves the process without devices.
void SetDeviceTreeSource(DeviceTreeSource source);
// Reads the tree from the process's device service again, as at its start.
void UseProcessDeviceService();
DWORD ReadDeviceTree(std::vector<DeviceNodeRecord>& nodes);

// The node with this instance id (letter case ignored), or null.
const DeviceNodeRecord* FindDeviceNode(const std::vector<DeviceNodeRecord>& nodes, std::u16string_view instanceId);

// Device instance handles (DEVINST): one number per instance id, the same
// for the life of the process, never 0.
DWORD DevInstForId(std::u16string_view instanceId);
// The instance id a handle was given for; nullopt for one never given out.
std::optional<std::u16string> IdForDevInst(DWORD devInst);
