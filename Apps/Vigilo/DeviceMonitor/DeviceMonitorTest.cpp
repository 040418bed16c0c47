// The device monitor over a small device tree: the printer's hub with a card
// reader, a camera that answers, one that does not and a device with an id
// its path cannot give back; beside it on the root hub, another camera and a
// second printer whose own id is a watched one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Apps/Vigilo/DeviceMonitor/DeviceInterface.h"
#include "Apps/Vigilo/DeviceMonitor/DeviceMonitorException.h"
#include "Apps/Vigilo/DeviceMonitor/DeviceNode.h"
#include "Machine/devices/camera/SimCamera.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"

namespace {

using namespace DeviceMonitor;

constexpr char16_t kRoot[] = u"HTREE\\ROOT\\0";
constexpr char16_t kController[] = u"PCI\\VEN_8086&DEV_24C2\\3&1";
constexpr char16_t kRootHub[] = u"USB\\ROOT_HUB\\4&1";
constexpr char16_t kPrinterHub[] = u"USB\\VID_058F&PID_9254\\5&1";
constexpr char16_t kUsbDeviceClass[] = u"{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
// A camera answers at its still-image interface, as it does on the machine.
constexpr char16_t kStillImageClass[] = u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

const std::vector<std::u16string> kWatched = {u"USB\\Vid_7A51&Pid_6C02", u"USB\\Vid_058F&Pid_9254"};

std::u16string PathOf(std::u16string id, const char16_t* interfaceClass) {
    std::replace(id.begin(), id.end(), u'\\', u'#');
    return u"\\\\?\\" + id + u"#" + interfaceClass;
}

DeviceNodeRecord Node(std::u16string id, std::u16string parent, const GUID& interfaceClass = {},
                      const char16_t* interfaceText = nullptr) {
    DeviceNodeRecord n;
    n.instanceId = id;
    n.parentId = std::move(parent);
    n.classGuid = GUID_DEVCLASS_USB;
    if (interfaceText) n.interfaces.push_back({interfaceClass, PathOf(id, interfaceText)});
    return n;
}

DeviceNodeRecord Camera(std::u16string id, std::u16string parent) {
    return Node(std::move(id), std::move(parent), GUID_DEVINTERFACE_USB_DEVICE, kUsbDeviceClass);
}

// The cameras of the tree whose paths answer PTP.
const std::vector<std::u16string> kAnsweringCameras = {u"USB\\VID_04A9&PID_3110\\CAM1", u"USB\\VID_04A9&PID_3110\\CAM2",
                                                       u"USB\\VID_7A51&PID_6C02\\P2"};

std::vector<DeviceNodeRecord> Tree() {
    std::vector<DeviceNodeRecord> t;
    DeviceNodeRecord root;
    root.instanceId = kRoot;
    t.push_back(root);
    t.push_back(Node(kController, kRoot, GUID_DEVINTERFACE_USB_HOST_CONTROLLER, u"{3abf6f2d-71c4-462a-8a92-1e6861e6af27}"));
    t.push_back(Node(kRootHub, kController));
    t.push_back(Node(kPrinterHub, kRootHub));
    // Behind the printer: a camera that answers, then one that does not.
    t.push_back(Camera(u"USB\\VID_04A9&PID_3110\\CAM1", kPrinterHub));
    t.push_back(Camera(u"USB\\VID_04A9&PID_3110\\SILENT", kPrinterHub));
    // An instance id with '#' in it: its path does not give the id back.
    t.push_back(Camera(u"USB\\VID_1234&PID_0001\\A#B", kPrinterHub));
    // Elsewhere: a camera on the root hub, and a device that is itself a
    // watched printer but has no watched ancestor.
    t.push_back(Camera(u"USB\\VID_04A9&PID_3110\\CAM2", kRootHub));
    t.push_back(Camera(u"USB\\VID_7A51&PID_6C02\\P2", kRootHub));
    // A camera on a branch of the tree without a host controller.
    t.push_back(Camera(u"ROOT\\VID_058F&PID_9254\\ORPHAN", kRoot));
    return t;
}

struct DeviceMonitorTest : ::testing::Test {
    std::vector<DeviceNodeRecord> tree = Tree();
    std::vector<std::shared_ptr<Camera::SimCamera>> cameras;
    HDEVINFO set = INVALID_HANDLE_VALUE;

    void SetUp() override {
        SetDeviceTreeSource([this](std::vector<DeviceNodeRecord>& nodes) {
            nodes = tree;
            return ERROR_SUCCESS;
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

    std::vector<DeviceInterface> UsbDevices() {
        std::vector<DeviceInterface> found;
        EnumerateInterfaces(set, GUID_DEVINTERFACE_USB_DEVICE, found);
        return found;
    }
};

template <class E>
void ExpectThrows(const std::function<void()>& call, uint32_t code, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "nothing thrown; expected " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.Code(), code) << message;
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST_F(DeviceMonitorTest, NodesWalkUpToTheRootAndFailWithTheirCodes) {
    DeviceNode camera(set, std::u16string(u"USB\\VID_04A9&PID_3110\\CAM1"));
    EXPECT_EQ(camera.GetParent().GetDeviceId(), kPrinterHub);
    EXPECT_EQ(camera.GetParent().GetParent().GetDeviceId(), kRootHub);
    // The host controller is where the walk stops: it has no parent to give.
    const DeviceNode controller = camera.GetParent().GetParent().GetParent();
    EXPECT_EQ(controller.GetDeviceId(), kController);
    ExpectThrows<CR_Exception>([&] { controller.GetParent(); }, CR_NO_SUCH_DEVNODE, "Unable to get parent device.");

    ExpectThrows<CR_Exception>([] { DeviceNode::LocateDevNode(u"USB\\VID_0000&PID_0000\\NONE"); }, CR_NO_SUCH_DEVNODE,
                               "Unable to locate DevNode.");
    ExpectThrows<WindowsException>([] { DeviceNode::LocateDevNode(u""); }, ERROR_INVALID_PARAMETER,
                                   "Invalid DevInstID Parameter.");
    ExpectThrows<WindowsException>([] { DeviceNode(INVALID_HANDLE_VALUE, std::u16string(kRootHub)); },
                                   ERROR_INVALID_PARAMETER, "Invalid HDEVINFO Parameter.");
    ExpectThrows<WindowsException>([&] { DeviceNode(set, std::u16string()); }, ERROR_INVALID_PARAMETER,
                                   "Invalid CString Parameter.");
    ExpectThrows<WindowsException>([] { DeviceNode().GetParent(); }, ERROR_INVALID_HANDLE,
                                   "Invalid device info set handle.");
    EXPECT_STREQ(Exception(1, "").what(), "");
}

TEST_F(DeviceMonitorTest, HostControllersAreListedFromTheirInterfaces) {
    EXPECT_EQ(GetHostControllerIds(), std::vector<std::u16string>{kController});
    tree.erase(tree.begin() + 1, tree.end());
    EXPECT_TRUE(GetHostControllerIds().empty());
}

TEST(DeviceInstanceIdFromPath, GivesTheInstanceIdBackInUpperCase) {
    const struct {
        std::u16string path, id;
    } cases[] = {
        {u"\\\\?\\usb#vid_04a9&pid_3110#cam1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", u"USB\\VID_04A9&PID_3110\\CAM1"},
        {u"storage#volume#1&2#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}", u"STORAGE\\VOLUME\\1&2"},
        {u"\\\\?\\nohash", u"NOHASH"},
        {u"\\\\?\\a#b#", u"A\\B"},
    };
    for (const auto& c : cases) EXPECT_EQ(DeviceInstanceIdFromPath(c.path), c.id);
    ExpectThrows<WindowsException>([] { DeviceInstanceIdFromPath(u""); }, ERROR_INVALID_PARAMETER,
                                   "Invalid DevInstID parameter.");
}

TEST_F(DeviceMonitorTest, EnumerationGivesEveryUsbDeviceWithItsPathAndNoUsableFlagYet) {
    const auto found = UsbDevices();
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[0].GetDevicePath(), PathOf(u"USB\\VID_04A9&PID_3110\\CAM1", kUsbDeviceClass));
    EXPECT_EQ(found[0].GetDeviceInstanceId(), u"USB\\VID_04A9&PID_3110\\CAM1");
    EXPECT_EQ(found[0].GetInterfaceClassGuid(), GUID_DEVINTERFACE_USB_DEVICE);
    for (const auto& f : found) EXPECT_FALSE(f.IsUsable());
}

TEST_F(DeviceMonitorTest, OnlyAnsweringCamerasBelowAWatchedDeviceAreKept) {
    // The odd id, the silent camera and the devices elsewhere are dropped one
    // by one; the camera behind the printer's hub is kept whatever comes before.
    std::vector<DeviceInterface> candidates = UsbDevices();
    std::reverse(candidates.begin(), candidates.end());
    std::vector<DeviceInterface> kept;
    FilterBelowWatchedDevices(candidates, kWatched, kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].GetDeviceInstanceId(), u"USB\\VID_04A9&PID_3110\\CAM1");
    EXPECT_TRUE(kept[0].IsUsable());
}

TEST_F(DeviceMonitorTest, TheProbeAsksTheCameraAtThePathUnderTest) {
    // CAM2 is registered with the transport first; CAM1's probe must still
    // reach CAM1, so unplugging CAM1 makes it unusable while CAM2 answers.
    auto found = UsbDevices();
    auto cam2 = std::find_if(found.begin(), found.end(),
                             [](const auto& f) { return f.GetDeviceInstanceId() == u"USB\\VID_04A9&PID_3110\\CAM2"; });
    ASSERT_NE(cam2, found.end());
    cam2->TestUsable();
    EXPECT_TRUE(cam2->IsUsable());
    cameras[0]->Unplug();
    found[0].TestUsable();
    EXPECT_FALSE(found[0].IsUsable());
}

}  // namespace
