// The co-installer's device classes over SetupAPI and device handles: class
// arguments, interface enumeration, connections and control requests.
#include "Windows/CoInstaller/DeviceClasses.h"

#include <gtest/gtest.h>

#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Windows/CoInstaller/TestDevices.h"

namespace CoInstaller {
namespace {

using test::MakeTreePrinter;
using test::TreePrinter;

struct DeviceClassesTest : ::testing::Test {
    TreePrinter ours = MakeTreePrinter(0x7A51, 0x6C02, u"A1", 1);
    TreePrinter other = MakeTreePrinter(0x04B8, 0x0005, u"X9", 2);
    std::vector<DeviceNodeRecord> tree;
    HDEVINFO set = INVALID_HANDLE_VALUE;

    // Other is listed first, so the enumeration yields its interface at index 0 and ours at index
    // 1, which the tests below rely on.
    void SetUp() override { Use({other, ours}); }
    // Unregistering both endpoints lets the next test's TreeOf register fresh ones, so flags such
    // as open, refuse and the recorded commands never carry over between tests.
    void TearDown() override {
        DestroyDeviceInfoSet(set);
        SetDeviceTreeSource({});
        for (const auto* p : {&ours, &other}) UnregisterDeviceEndpoint(p->path);
    }
    void Use(const std::vector<TreePrinter>& printers) {
        tree = test::TreeOf(printers);
        // The source copies the member tree on every query, so a later change to tree shows in the
        // next enumeration.
        SetDeviceTreeSource([this](std::vector<DeviceNodeRecord>& nodes) {
            nodes = tree;
            return DWORD{ERROR_SUCCESS};
        });
    }
    // The installed device as the device installer hands it over.
    InstalledDevice Installed(const std::u16string& id) {
        // Only the newest set is kept open: each call destroys the previous one, and TearDown
        // destroys the last.
        DestroyDeviceInfoSet(set);
        set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PRINTER, nullptr);
        // The size field must hold the structure's size before SetupDiOpenDeviceInfoW fills in the
        // rest.
        SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
        EXPECT_TRUE(SetupDiOpenDeviceInfoW(set, id.c_str(), nullptr, 0, &data));
        return InstalledDevice(data);
    }
    std::vector<DeviceInterface> Printers() { return Installed(ours.functionId).GetInterfaces(GUID_DEVINTERFACE_USBPRINT); }
};

// Only WindowsException is caught here; any other exception type leaves the test and fails it.
void ExpectThrows(const std::function<void()>& call, uint32_t code, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const WindowsException& e) {
        EXPECT_EQ(e.Code(), code);
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST_F(DeviceClassesTest, ClassArgumentsAreChecked) {
    ExpectThrows([] { DeviceClass(GUID{}, DIGCF_PRESENT); }, ERROR_INVALID_PARAMETER, "Invalid class guid.");
    ExpectThrows([] { DeviceClass(GUID_DEVCLASS_PRINTER, 0); }, ERROR_INVALID_PARAMETER, "Invalid flags.");
    const DeviceClass c(GUID_DEVCLASS_PRINTER, DIGCF_PRESENT);
    EXPECT_EQ(c.classGuid(), GUID_DEVCLASS_PRINTER);
    const InstalledDevice device = Installed(ours.functionId);
    EXPECT_EQ(device.classGuid(), GUID_DEVCLASS_PRINTER);
    EXPECT_EQ(device.flags(), DIGCF_PRESENT);
}

TEST_F(DeviceClassesTest, InterfacesOfEveryPrinterInEnumerationOrder) {
    const auto interfaces = Printers();
    ASSERT_EQ(interfaces.size(), 2u);
    // The enumeration's set is gone from the caller's view, yet each
    // interface still answers its own path and device.
    EXPECT_EQ(interfaces[0].GetDevicePath(), other.path);
    EXPECT_EQ(interfaces[1].GetDevicePath(), ours.path);
    EXPECT_EQ(interfaces[1].GetDeviceInstanceId(), ours.usbId);
    EXPECT_EQ(interfaces[1].flags(), DWORD{0x12});
    EXPECT_EQ(interfaces[1].classGuid(), GUID_DEVINTERFACE_USBPRINT);
    const auto detail = interfaces[1].GetDetail();
    // The detail is 4 bytes ahead of the path, then the path in two-byte units with its
    // terminating NUL; a 40-character path gives 4 + 41 * 2 = 86 bytes.
    EXPECT_EQ(detail.size(), 4 + (ours.path.size() + 1) * 2);

    // No present interface of a class: none, and no failure.
    EXPECT_TRUE(Installed(ours.functionId).GetInterfaces(GUID_DEVINTERFACE_USB_HUB).empty());
}

TEST_F(DeviceClassesTest, ConnectionOpensOnceAndClosesWithItsObject) {
    auto interfaces = Printers();
    auto& printer = interfaces[1];
    printer.Open(GENERIC_READ | GENERIC_WRITE);
    EXPECT_TRUE(ours.endpoint->open);
    // The failed second open reaches no endpoint, so it adds nothing to the open count checked at
    // the end.
    ExpectThrows([&] { printer.Open(GENERIC_READ | GENERIC_WRITE); }, ERROR_NOT_READY,
                 "Device connection already open.");
    printer.Close();
    EXPECT_FALSE(ours.endpoint->open);
    printer.Open(GENERIC_READ | GENERIC_WRITE);
    {
        // A copy starts closed; the open original still holds the device.
        DeviceInterface copy = printer;
        EXPECT_FALSE(copy.IsOpen());
        EXPECT_TRUE(ours.endpoint->open);
    }
    EXPECT_TRUE(ours.endpoint->open);
    // Clearing the vector destroys the still-open original, and that closes the endpoint.
    interfaces.clear();
    EXPECT_FALSE(ours.endpoint->open);
    // Two opens: the first one and the reopen after Close; the refused open and the copy add none.
    EXPECT_EQ(ours.endpoint->opens, 2);
}

TEST_F(DeviceClassesTest, OpenOfAPrinterThatIsGoneFails) {
    auto interfaces = Printers();
    // The interface was enumerated while the endpoint was registered; only opening it needs the
    // endpoint.
    UnregisterDeviceEndpoint(ours.path);
    ExpectThrows([&] { interfaces[1].Open(GENERIC_READ | GENERIC_WRITE); }, ERROR_FILE_NOT_FOUND,
                 "Unable to open device connection.");
}

TEST_F(DeviceClassesTest, ControlRequests) {
    auto interfaces = Printers();
    auto& printer = interfaces[1];
    // The first two bytes give the command's total length big-endian, 10 here, matching the ten
    // bytes of the vector.
    const std::vector<BYTE> command = {0, 10, 0, 1, '5', '5', '5', ';', '1', ';'};
    // Nothing to send: no call, even on a closed connection.
    EXPECT_TRUE(printer.IoControl(IOCTL_USBPRINT_VENDOR_SET_COMMAND, {}).empty());
    // On a closed connection a non-empty request throws an integer rather than a WindowsException.
    EXPECT_THROW(printer.IoControl(IOCTL_USBPRINT_VENDOR_SET_COMMAND, command), int);
    printer.Open(GENERIC_READ | GENERIC_WRITE);
    EXPECT_TRUE(printer.IoControl(IOCTL_USBPRINT_VENDOR_SET_COMMAND, command).empty());
    // The driver is handed the whole input, with 1,024 bytes of output space.
    ASSERT_EQ(ours.endpoint->commands.size(), 1u);
    EXPECT_EQ(ours.endpoint->commands[0], command);
    EXPECT_EQ(ours.endpoint->outSizes[0], 1024u);
    // A refusing endpoint returns ERROR_GEN_FAILURE, which reaches the caller as the integer -1.
    ours.endpoint->refuse = true;
    try {
        printer.IoControl(IOCTL_USBPRINT_VENDOR_SET_COMMAND, command);
        ADD_FAILURE() << "a refused request must throw";
    } catch (int code) {
        EXPECT_EQ(code, -1);
    }
}

}  // namespace
}  // namespace CoInstaller
