// The device monitor's nodes, interfaces and ancestor walk over the fixture tree.
#include <gtest/gtest.h>

#include <functional>

#include "Apps/Vigilo/DeviceMonitor/DeviceMonitorException.h"
#include "Apps/Vigilo/DeviceMonitor/DeviceNode.h"
#include "Apps/Vigilo/DeviceMonitor/DeviceTreeFixture.h"
#include "Platform/devices/ObjectNamespace.h"
#include "Platform/fs/DriveMounts.h"
#include "Platform/fs/ScopedMachineRoot.h"

#include <fstream>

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

// The fixture's volumes with a machine to mount cards in: a card of one
// photo and an empty one.
struct VolumeTest : DeviceTreeFixture {
    ScopedMachineRoot root;
    std::filesystem::path card = root.drive() / "Card";
    std::filesystem::path emptyCard = root.drive() / "Empty";

    void SetUp() override {
        DeviceTreeFixture::SetUp();
        std::filesystem::create_directories(card / "DCIM");
        std::filesystem::create_directories(emptyCard);
    }
    void TearDown() override {
        UnmountDrive(u'E');
        UnmountDrive(u'F');
        SetObjectNamespaceFaults({});
        DeviceTreeFixture::TearDown();
    }
    DeviceInterface VolumeOf(const std::u16string& id) {
        for (auto& v : Volumes())
            if (v.GetDeviceInstanceId() == id) return v;
        ADD_FAILURE() << "no volume";
        return Volumes().front();
    }
    std::vector<std::u16string> KeptVolumes() {
        std::vector<DeviceInterface> kept;
        FilterBelowWatchedDevices(Volumes(), kWatched, kept);
        std::vector<std::u16string> ids;
        for (const auto& k : kept) ids.push_back(k.GetDeviceInstanceId());
        return ids;
    }
};

TEST_F(VolumeTest, AVolumeRecordCarriesItsDeviceNameAndTheLinkThatIsADriveLetter) {
    const struct {
        const char16_t* id;
        const char16_t* ntName;
        const char16_t* letter;
    } cases[] = {
        {kPrinterVolume, u"\\Device\\HarddiskVolume3", u"E:"},
        {kNamelessVolume, u"\\Device\\HarddiskVolume5", u""},
        {kOtherVolume, u"\\Device\\HarddiskVolume4", u"F:"},
    };
    for (const auto& c : cases) {
        const auto v = VolumeOf(c.id);
        EXPECT_EQ(v.GetNtDeviceName(), c.ntName);
        EXPECT_EQ(v.GetDriveLetter(), c.letter);
    }
    // A USB device without a link in the namespace is still a record, its
    // names empty.
    const auto cameras = UsbDevices();
    ASSERT_FALSE(cameras.empty());
    EXPECT_TRUE(cameras[0].GetNtDeviceName().empty());
    EXPECT_TRUE(cameras[0].GetDriveLetter().empty());
    ExpectThrows<WindowsException>([&] { QueryNtDeviceName(cameras[0].GetDevicePath()); }, ERROR_FILE_NOT_FOUND,
                                   "Unable to query dos device.");
}

TEST_F(VolumeTest, TheCallersDirectoryIsSearchedOnlyWithoutTheGlobalOne) {
    const std::u16string path = VolumeOf(kPrinterVolume).GetDevicePath();
    ObjectNamespaceFaults faults;
    faults.noGlobalDirectory = true;
    SetObjectNamespaceFaults(faults);
    EXPECT_EQ(DeviceInterface::FindDriveLetter(path), u"E:");
    std::vector<std::u16string> names;
    EXPECT_FALSE(FindSymbolicLinksTo(u"\\GLOBAL??", u"\\Device\\HarddiskVolume3", names));
    EXPECT_TRUE(names.empty());

    // A directory read that fails ends the scan with what was found; the
    // other directory is not tried, since this one opened.
    // Entries: "Device" (not a link: skipped), "Global", then the volume's
    // interface link, its volume name and its letter. A directory read that
    // fails at the letter ends the scan with what was found, and the other
    // directory is not tried, since this one opened.
    faults = {};
    faults.otherEntries = {u"Device"};
    SetObjectNamespaceFaults(faults);
    std::vector<std::u16string> all;
    ASSERT_TRUE(FindSymbolicLinksTo(u"\\GLOBAL??", u"\\device\\harddiskvolume3", all));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], u"E:");
    faults.failReadAt = 4;
    SetObjectNamespaceFaults(faults);
    std::vector<std::u16string> found;
    EXPECT_TRUE(FindSymbolicLinksTo(u"\\GLOBAL??", u"\\Device\\HarddiskVolume3", found));
    EXPECT_EQ(found, std::vector<std::u16string>(all.begin(), all.begin() + 2));
    EXPECT_EQ(DeviceInterface::FindDriveLetter(path), u"");
}

TEST_F(VolumeTest, OnlyACardWithFilesBehindTheWatchedDevicesIsKept) {
    EXPECT_TRUE(KeptVolumes().empty());  // readers without cards
    ASSERT_EQ(MountDrive(u'E', emptyCard), ERROR_SUCCESS);
    EXPECT_TRUE(KeptVolumes().empty());  // its root lists nothing
    ASSERT_EQ(UnmountDrive(u'E'), ERROR_SUCCESS);
    ASSERT_EQ(MountDrive(u'E', card), ERROR_SUCCESS);
    ASSERT_EQ(MountDrive(u'F', card), ERROR_SUCCESS);
    EXPECT_EQ(KeptVolumes(), std::vector<std::u16string>{kPrinterVolume});
    // A record taken while the card was in is not usable once it is out.
    auto record = VolumeOf(kPrinterVolume);
    ASSERT_EQ(UnmountDrive(u'E'), ERROR_SUCCESS);
    record.TestUsable();
    EXPECT_FALSE(record.IsUsable());
}

}  // namespace
