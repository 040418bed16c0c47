// The device monitor's nodes, interfaces and ancestor walk over the fixture tree.
#include <gtest/gtest.h>

#include <functional>

#include "Apps/Vigilo/DeviceMonitor/DeviceMonitorException.h"
#include "Apps/Vigilo/DeviceMonitor/DeviceNode.h"
#include "Apps/Vigilo/DeviceMonitor/DeviceTreeFixture.h"

namespace {

using namespace DeviceMonitor;
using namespace DeviceMonitorTesting;
using DeviceMonitorTest = DeviceTreeFixture;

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
