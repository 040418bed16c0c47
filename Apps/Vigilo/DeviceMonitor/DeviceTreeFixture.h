// A small device tree for the device monitor's tests: the printer's hub with
// a camera that answers, one that does not, a device with an id its path
// cannot give back and a card reader with two volumes (one with drive letter
// E:, one with a volume name only); beside it on the root hub, another
// camera, a second printer whose own id is a watched one and a card reader
// whose volume is F:.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Apps/Vigilo/DeviceMonitor/DeviceInterface.h"
#include "Machine/devices/camera/SimCamera.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"

namespace DeviceMonitorTesting {

using DeviceMonitor::DeviceInterface;
using DeviceMonitor::EnumerateInterfaces;

constexpr char16_t kRoot[] = u"HTREE\\ROOT\\0";
constexpr char16_t kController[] = u"PCI\\VEN_8086&DEV_24C2\\3&1";
constexpr char16_t kRootHub[] = u"USB\\ROOT_HUB\\4&1";
constexpr char16_t kPrinterHub[] = u"USB\\VID_058F&PID_9254\\5&1";
constexpr char16_t kUsbDeviceClass[] = u"{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
// A camera answers at its still-image interface, as it does on the machine.
constexpr char16_t kStillImageClass[] = u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

inline const std::vector<std::u16string> kWatched = {u"USB\\Vid_7A51&Pid_6C02", u"USB\\Vid_058F&Pid_9254"};

inline std::u16string PathOf(std::u16string id, const char16_t* interfaceClass) {
    std::replace(id.begin(), id.end(), u'\\', u'#');
    return u"\\\\?\\" + id + u"#" + interfaceClass;
}

inline DeviceNodeRecord Node(std::u16string id, std::u16string parent, const GUID& interfaceClass = {},
                      const char16_t* interfaceText = nullptr) {
    DeviceNodeRecord n;
    n.instanceId = id;
    n.parentId = std::move(parent);
    n.classGuid = GUID_DEVCLASS_USB;
    if (interfaceText) n.interfaces.push_back({interfaceClass, PathOf(id, interfaceText)});
    return n;
}

inline DeviceNodeRecord CameraNode(std::u16string id, std::u16string parent) {
    return Node(std::move(id), std::move(parent), GUID_DEVINTERFACE_USB_DEVICE, kUsbDeviceClass);
}

// The cameras of the tree whose paths answer PTP.
inline const std::vector<std::u16string> kAnsweringCameras = {u"USB\\VID_04A9&PID_3110\\CAM1", u"USB\\VID_04A9&PID_3110\\CAM2",
                                                       u"USB\\VID_7A51&PID_6C02\\P2"};

constexpr char16_t kVolumeClass[] = u"{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr char16_t kPrinterVolume[] = u"STORAGE\\REMOVABLEMEDIA\\7&1&0&RM";
constexpr char16_t kNamelessVolume[] = u"STORAGE\\REMOVABLEMEDIA\\7&1&1&RM";
constexpr char16_t kOtherVolume[] = u"STORAGE\\REMOVABLEMEDIA\\7&2&0&RM";

// A card reader's USB device and disk below `parent`, and its volumes with
// their device objects and DOS names.
struct VolumeSpec {
    const char16_t* id;
    const char16_t* deviceObject;
    std::vector<std::u16string> dosNames;
};
inline void AddReader(std::vector<DeviceNodeRecord>& t, std::u16string usbId, const std::u16string& parent,
                      const std::vector<VolumeSpec>& volumes) {
    t.push_back(Node(usbId, parent));
    const std::u16string disk = u"USBSTOR\\DISK\\" + usbId.substr(usbId.rfind(u'\\') + 1);
    t.push_back(Node(disk, usbId));
    for (const auto& v : volumes) {
        auto volume = Node(v.id, disk, GUID_DEVINTERFACE_VOLUME, kVolumeClass);
        volume.classGuid = GUID_DEVCLASS_VOLUME;
        volume.deviceObject = v.deviceObject;
        volume.dosNames = v.dosNames;
        t.push_back(volume);
    }
}

inline std::vector<DeviceNodeRecord> Tree() {
    std::vector<DeviceNodeRecord> t;
    DeviceNodeRecord root;
    root.instanceId = kRoot;
    t.push_back(root);
    t.push_back(Node(kController, kRoot, GUID_DEVINTERFACE_USB_HOST_CONTROLLER, u"{3abf6f2d-71c4-462a-8a92-1e6861e6af27}"));
    t.push_back(Node(kRootHub, kController));
    t.push_back(Node(kPrinterHub, kRootHub));
    // Behind the printer: a camera that answers, then one that does not.
    t.push_back(CameraNode(u"USB\\VID_04A9&PID_3110\\CAM1", kPrinterHub));
    t.push_back(CameraNode(u"USB\\VID_04A9&PID_3110\\SILENT", kPrinterHub));
    // An instance id with '#' in it: its path does not give the id back.
    t.push_back(CameraNode(u"USB\\VID_1234&PID_0001\\A#B", kPrinterHub));
    // Elsewhere: a camera on the root hub, and a device that is itself a
    // watched printer but has no watched ancestor.
    t.push_back(CameraNode(u"USB\\VID_04A9&PID_3110\\CAM2", kRootHub));
    t.push_back(CameraNode(u"USB\\VID_7A51&PID_6C02\\P2", kRootHub));
    // A camera on a branch of the tree without a host controller.
    t.push_back(CameraNode(u"ROOT\\VID_058F&PID_9254\\ORPHAN", kRoot));
    // The card readers; the volume's GUID name comes before its letter.
    AddReader(t, u"USB\\VID_7A51&PID_6C03\\R1", kPrinterHub,
              {{kPrinterVolume, u"\\Device\\HarddiskVolume3", {u"Volume{aaaa}", u"E:"}},
               {kNamelessVolume, u"\\Device\\HarddiskVolume5", {u"Volume{cccc}"}}});
    AddReader(t, u"USB\\VID_1B2C&PID_0151\\R2", kRootHub, {{kOtherVolume, u"\\Device\\HarddiskVolume4", {u"F:"}}});
    return t;
}

struct DeviceTreeFixture : ::testing::Test {
    std::vector<DeviceNodeRecord> tree = Tree();
    std::vector<std::shared_ptr<Camera::SimCamera>> cameras;
    HDEVINFO set = INVALID_HANDLE_VALUE;
    DWORD sourceError = ERROR_SUCCESS;

    void SetUp() override {
        SetDeviceTreeSource([this](std::vector<DeviceNodeRecord>& nodes) {
            nodes = tree;
            return sourceError;
        });
        for (const auto& id : kAnsweringCameras) {
            cameras.push_back(Camera::SimCamera::Create());
            cameras.back()->Plug(PathOf(id, kStillImageClass));
        }
        set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_DEVICEINTERFACE);
        ASSERT_NE(set, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        SetupDiDestroyDeviceInfoList(set);
        for (auto& c : cameras) c->Unplug();
        SetDeviceTreeSource({});
    }

    std::vector<DeviceInterface> Volumes() {
        std::vector<DeviceInterface> found;
        EnumerateInterfaces(set, GUID_DEVINTERFACE_VOLUME, found);
        return found;
    }
    std::vector<DeviceInterface> UsbDevices() {
        std::vector<DeviceInterface> found;
        EnumerateInterfaces(set, GUID_DEVINTERFACE_USB_DEVICE, found);
        return found;
    }
};

}  // namespace DeviceMonitorTesting
