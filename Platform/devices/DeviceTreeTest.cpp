// SetupAPI and the configuration manager over a small device tree: a host
// controller, its root hub, the printer's own hub with the printer below it,
// and another maker's printer on the root hub.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/ConfigManager.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/devices/SetupApi.h"
#include "Platform/devices/UsbPrint.h"
#include "Platform/registry/Registry.h"

namespace {

// Both printer interfaces share one interface class GUID and differ in vendor, product and serial.
const std::u16string kPrinterPath = u"\\\\?\\usb#vid_7a51&pid_6c02#VPP1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
const std::u16string kOtherPath = u"\\\\?\\usb#vid_04b8&pid_0005#X9#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
constexpr char16_t kPrinterUsb[] = u"USB\\VID_7A51&PID_6C02\\VPP1";
constexpr char16_t kPrinterFunction[] = u"USBPRINT\\VARNELPHOTO_PRINTER_7704F3A\\7&1&0&USB001";

// Starts with six nodes and then inserts the printer's function node at index 5, giving seven in
// all: root, host controller, root hub, generic hub, printer, printer function, other printer.
// Each parent comes before its children, and the other printer sits after the function node even
// though it hangs on the root hub.
std::vector<DeviceNodeRecord> Tree() {
    std::vector<DeviceNodeRecord> t(6);
    t[0].instanceId = u"HTREE\\ROOT\\0";
    // The host controller's only interface is of the host-controller interface class.
    t[1] = {u"PCI\\VEN_8086&DEV_24C2\\3&1", u"HTREE\\ROOT\\0", GUID_DEVCLASS_USB, u"USB", {}, {}, u"USB host controller",
            {}, {}, {}, {{GUID_DEVINTERFACE_USB_HOST_CONTROLLER, u"\\\\?\\pci#ven_8086&dev_24c2#3&1#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}"}}, {}, {}};
    t[2] = {u"USB\\ROOT_HUB\\4&1", u"PCI\\VEN_8086&DEV_24C2\\3&1", GUID_DEVCLASS_USB, u"USB", {}, {}, u"USB Root Hub",
            {}, {}, {}, {}, {}, {}};
    t[3] = {u"USB\\VID_058F&PID_9254\\5&1", u"USB\\ROOT_HUB\\4&1", GUID_DEVCLASS_USB, u"USB",
            {u"USB\\VID_058F&PID_9254&REV_0100", u"USB\\VID_058F&PID_9254"}, {}, u"Generic USB Hub", {}, {}, u"usbhub", {}, {}, {}};
    // The printer's USB node is the only one with compatible ids and the only one with a printer
    // interface besides the other printer.
    t[4] = {kPrinterUsb, u"USB\\VID_058F&PID_9254\\5&1", GUID_DEVCLASS_USB, u"USB",
            {u"USB\\VID_7A51&PID_6C02&REV_0102", u"USB\\VID_7A51&PID_6C02"}, {u"USB\\Class_07&SubClass_01&Prot_02"},
            u"USB Printing Support", u"Varnel", {}, u"usbprint", {{GUID_DEVINTERFACE_USBPRINT, kPrinterPath}}, {}, {}};
    t[5] = {u"USB\\VID_04B8&PID_0005\\X9", u"USB\\ROOT_HUB\\4&1", GUID_DEVCLASS_USB, u"USB", {}, {},
            u"USB Printing Support", {}, {}, u"usbprint", {{GUID_DEVINTERFACE_USBPRINT, kOtherPath}}, {}, {}};
    // The function node sits under the printer's USB node with the printer setup class; it has a
    // friendly name and no interfaces.
    DeviceNodeRecord function{kPrinterFunction, kPrinterUsb, GUID_DEVCLASS_PRINTER, u"Printer",
                              {u"USBPRINT\\VarnelPhoto_Printer_7704F3A"}, {}, u"Varnel Photo Printer 770",
                              u"Varnel", u"Varnel Photo Printer 770", {}, {}, {}, {}};
    t.insert(t.begin() + 5, function);
    return t;
}

// Each SetupAPI or configuration-manager call reads the tree again through this source, so
// changing `tree` or `sourceError` inside a test takes effect at the next call.
struct DeviceTreeTest : ::testing::Test {
    std::vector<DeviceNodeRecord> tree = Tree();
    DWORD sourceError = ERROR_SUCCESS;
    void SetUp() override {
        SetDeviceTreeSource([this](std::vector<DeviceNodeRecord>& nodes) {
            nodes = tree;
            return sourceError;
        });
    }
    // Leaves an empty source behind, so no test inherits this fixture's tree.
    void TearDown() override { SetDeviceTreeSource({}); }

    // Takes a buffer of 256 characters, which is enough for every id in this tree.
    static std::u16string InstanceId(HDEVINFO set, SP_DEVINFO_DATA& data) {
        WCHAR id[256] = {};
        EXPECT_TRUE(SetupDiGetDeviceInstanceIdW(set, &data, id, 256, nullptr));
        return id;
    }
    // The path of an interface, by the two-call protocol.
    static std::u16string Path(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data, SP_DEVINFO_DATA* device = nullptr) {
        // The first call passes no buffer only to learn the size in bytes. The detail record is a
        // 4-byte cbSize followed by the path and its terminator, so the path holds (size - 4) / 2
        // - 1 characters: a 90-character path gives size 186 and (186 - 4) / 2 - 1 = 90.
        DWORD size = 0;
        SetLastError(0);
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        std::vector<BYTE> buffer(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, device)) return u"<failed>";
        std::u16string path((size - 4) / 2 - 1, u'\0');
        std::memcpy(path.data(), buffer.data() + 4, path.size() * 2);
        return path;
    }
};

// Interface order follows the tree, so the printer comes before the other maker's printer at index
// 6.
TEST_F(DeviceTreeTest, InterfaceSetListsEveryPrinterInterfaceWithItsPathAndDevice) {
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    std::vector<std::u16string> paths, devices;
    SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
    DWORD i = 0;
    for (; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, i, &data); ++i) {
        EXPECT_EQ(data.InterfaceClassGuid, GUID_DEVINTERFACE_USBPRINT);
        // Every enumerated interface reports SPINT_ACTIVE.
        EXPECT_EQ(data.Flags, SPINT_ACTIVE);
        SP_DEVINFO_DATA device{sizeof device, {}, 0, 0};
        paths.push_back(Path(set, data, &device));
        devices.push_back(InstanceId(set, device));
    }
    // Enumeration ends on the first index past the last interface, with ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(paths, (std::vector<std::u16string>{kPrinterPath, kOtherPath}));
    EXPECT_EQ(devices, (std::vector<std::u16string>{kPrinterUsb, u"USB\\VID_04B8&PID_0005\\X9"}));
    // The hub's interface class has none in this set's devices.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USB_HUB, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
}

// Two sets are built over the same tree, and an interface record from one set is then offered to
// the other.
TEST_F(DeviceTreeTest, RecordsAreValidOnlyInTheSetThatMadeThem) {
    HDEVINFO first = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, 0x12);
    HDEVINFO second = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, 0x12);
    SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(first, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
    DWORD size = 0;
    SetLastError(0);
    // Passing the record to the other set fails with ERROR_INVALID_PARAMETER rather than with a
    // size answer.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(second, &data, nullptr, 0, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Path(first, data), kPrinterPath);
    // Once destroyed, the set answers nothing.
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(first));
    // After destruction the handle fails with ERROR_INVALID_HANDLE, and a second destroy fails as
    // well.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(first, &data, nullptr, 0, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(first));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(second));
}

TEST_F(DeviceTreeTest, DetailBufferRules) {
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, 0x12);
    SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
    // The size needed is the 4-byte cbSize plus the path and its terminator in two-byte
    // characters; for this path that is 4 + 91 * 2 = 186.
    const DWORD needed = DWORD(4 + (kPrinterPath.size() + 1) * 2);
    std::vector<BYTE> buffer(needed + 8);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    struct Case {
        DWORD cbSize;
        DWORD size;
        bool withBuffer;
        DWORD error;
    };
    // The rows, in order: no buffer and no size asks for the size; a size with no buffer, or a
    // buffer whose cbSize is 8, is rejected as a bad user buffer; one byte short is too small;
    // only cbSize 6 with the full size succeeds.
    const Case kCases[] = {
        {6, 0, false, ERROR_INSUFFICIENT_BUFFER},
        {6, 10, false, ERROR_INVALID_USER_BUFFER},
        {8, needed, true, ERROR_INVALID_USER_BUFFER},
        {6, needed - 1, true, ERROR_INSUFFICIENT_BUFFER},
        {6, needed, true, ERROR_SUCCESS},
    };
    for (const auto& c : kCases) {
        detail->cbSize = c.cbSize;
        DWORD required = 0;
        // A value the call never sets, so a stale last error cannot pass as the expected one.
        SetLastError(0xDEAD);
        const BOOL ok = SetupDiGetDeviceInterfaceDetailW(set, &data, c.withBuffer ? detail : nullptr, c.size,
                                                         &required, nullptr);
        EXPECT_EQ(ok, c.error == ERROR_SUCCESS);
        EXPECT_EQ(GetLastError(), c.error);
        // Every row, failing or not, reports the same required size.
        EXPECT_EQ(required, needed);
    }
    // An interface record whose cbSize is one byte short is rejected before anything else is
    // checked.
    SP_DEVICE_INTERFACE_DATA badSize{sizeof badSize - 1, {}, 0, data.Reserved};
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &badSize, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    SetupDiDestroyDeviceInfoList(set);
}

// Each row gives a class or interface GUID, an enumerator and flags, with the instance ids
// expected in tree order.
TEST_F(DeviceTreeTest, ClassSetsAndEnumerators) {
    struct Case {
        const GUID* guid;
        const char16_t* enumerator;
        DWORD flags;
        std::vector<std::u16string> members;
    };
    // The USB class row excludes the host controller, whose id is under the PCI enumerator, and it
    // shows that the enumerator is matched regardless of letter case. An interface class GUID
    // yields the devices that carry such an interface, and the image class yields an empty set
    // rather than a failure.
    const Case kCases[] = {
        {&GUID_DEVCLASS_PRINTER, nullptr, DIGCF_PRESENT, {kPrinterFunction}},
        {&GUID_DEVCLASS_USB, u"usb", DIGCF_PRESENT,
         {u"USB\\ROOT_HUB\\4&1", u"USB\\VID_058F&PID_9254\\5&1", kPrinterUsb, u"USB\\VID_04B8&PID_0005\\X9"}},
        {nullptr, u"USBPRINT", DIGCF_ALLCLASSES, {kPrinterFunction}},
        {&GUID_DEVINTERFACE_USB_HOST_CONTROLLER, nullptr, 0x12, {u"PCI\\VEN_8086&DEV_24C2\\3&1"}},
        {&GUID_DEVCLASS_IMAGE, nullptr, DIGCF_PRESENT, {}},
    };
    for (const auto& c : kCases) {
        HDEVINFO set = SetupDiGetClassDevsW(c.guid, c.enumerator, nullptr, c.flags);
        ASSERT_NE(set, INVALID_HANDLE_VALUE);
        std::vector<std::u16string> members;
        SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
        for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) members.push_back(InstanceId(set, data));
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
        EXPECT_EQ(members, c.members);
        SetupDiDestroyDeviceInfoList(set);
    }
    // A set of all classes holds every node of the tree, so its last index is tree.size() - 1,
    // which is 6.
    HDEVINFO all = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
    EXPECT_TRUE(SetupDiEnumDeviceInfo(all, DWORD(tree.size() - 1), &data));
    EXPECT_FALSE(SetupDiEnumDeviceInfo(all, DWORD(tree.size()), &data));
    SetupDiDestroyDeviceInfoList(all);

    // No GUID without the all-classes flag is refused, and so is an unknown flag value.
    EXPECT_EQ(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetupDiGetClassDevsW(&GUID_DEVCLASS_USB, nullptr, nullptr, 0x100), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // A failing source makes the set call fail with the source's own error.
    sourceError = RPC_S_SERVER_UNAVAILABLE;
    EXPECT_EQ(SetupDiGetClassDevsW(&GUID_DEVCLASS_USB, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(DeviceTreeTest, OpenedDeviceAndItsProperties) {
    // The set starts empty; opening by id adds members to it.
    HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_USB, nullptr);
    SP_DEVINFO_DATA device{sizeof device, {}, 0, 0};
    EXPECT_FALSE(SetupDiOpenDeviceInfoW(set, u"USB\\VID_0000&PID_0000\\NONE", nullptr, 0, &device));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    // The id is given in lower case and still matches the printer's node.
    ASSERT_TRUE(SetupDiOpenDeviceInfoW(set, u"usb\\vid_7a51&pid_6c02\\vpp1", nullptr, 0, &device));
    EXPECT_EQ(device.ClassGuid, GUID_DEVCLASS_USB);
    // Opening it again gives the same member.
    SP_DEVINFO_DATA again{sizeof again, {}, 0, 0};
    ASSERT_TRUE(SetupDiOpenDeviceInfoW(set, kPrinterUsb, nullptr, 0, &again));
    // Opening an id already in the set returns the existing member instead of adding a second one.
    EXPECT_EQ(again.Reserved, device.Reserved);
    EXPECT_EQ(again.DevInst, device.DevInst);

    WCHAR small[4];
    DWORD required = 0;
    EXPECT_FALSE(SetupDiGetDeviceInstanceIdW(set, &device, small, 4, &required));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The required count includes the terminator: the 26 characters of the id plus 1 makes 27.
    EXPECT_EQ(required, std::u16string_view(kPrinterUsb).size() + 1);

    struct Case {
        DWORD property;
        DWORD error;
        DWORD type;
        std::u16string value;
    };
    // Sizes are in characters and include every terminator. The hardware ids are 30 + 1 and 21 + 1
    // characters plus the closing terminator, 54 in all, so 108 bytes are reported. An empty
    // friendly name gives ERROR_INVALID_DATA, and a property code the call does not know gives
    // ERROR_INVALID_REG_PROPERTY.
    const Case kCases[] = {
        {SPDRP_HARDWAREID, ERROR_SUCCESS, REG_MULTI_SZ,
         std::u16string(u"USB\\VID_7A51&PID_6C02&REV_0102\0USB\\VID_7A51&PID_6C02\0\0", 54)},
        {SPDRP_DEVICEDESC, ERROR_SUCCESS, REG_SZ, std::u16string(u"USB Printing Support\0", 21)},
        {SPDRP_SERVICE, ERROR_SUCCESS, REG_SZ, std::u16string(u"usbprint\0", 9)},
        {SPDRP_CLASSGUID, ERROR_SUCCESS, REG_SZ, std::u16string(u"{36FC9E60-C465-11CF-8056-444553540000}\0", 39)},
        {SPDRP_FRIENDLYNAME, ERROR_INVALID_DATA, 0, {}},
        {0x50, ERROR_INVALID_REG_PROPERTY, 0, {}},
    };
    for (const auto& c : kCases) {
        BYTE buffer[512] = {};
        DWORD type = 0, size = 0;
        SetLastError(0);
        EXPECT_EQ(SetupDiGetDeviceRegistryPropertyW(set, &device, c.property, &type, buffer, sizeof buffer, &size),
                  c.error == ERROR_SUCCESS);
        EXPECT_EQ(GetLastError(), c.error);
        if (c.error) continue;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.value.size() * 2);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer), size / 2), c.value);
    }
    // The device's own interfaces only.
    SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
    // Restricted to this device, the set yields its single printer interface at index 0 and
    // nothing at index 1.
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, &device, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
    EXPECT_EQ(Path(set, data), kPrinterPath);
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, &device, &GUID_DEVINTERFACE_USBPRINT, 1, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceTreeTest, ConfigManagerWalksFromThePrinterToTheRoot) {
    DEVINST node = 0;
    // The lower-cased function id locates the printer's function node.
    ASSERT_EQ(CM_Locate_DevNodeW(&node, u"usbprint\\varnelphoto_printer_7704f3a\\7&1&0&usb001", 0), CR_SUCCESS);
    std::vector<std::u16string> chain;
    for (;;) {
        ULONG length = 0;
        ASSERT_EQ(CM_Get_Device_ID_Size(&length, node, 0), CR_SUCCESS);
        // The reported length leaves out the terminator, so the buffer gets one more character,
        // and the string is trimmed back to the id afterwards.
        std::u16string id(length + 1, u'\0');
        ASSERT_EQ(CM_Get_Device_IDW(node, id.data(), length + 1, 0), CR_SUCCESS);
        id.resize(length);
        chain.push_back(id);
        DEVINST parent = 0;
        const CONFIGRET r = CM_Get_Parent(&parent, node, 0);
        // Only the root has no parent; that ends the walk, with `node` left on the root.
        if (r == CR_NO_SUCH_DEVNODE) break;
        ASSERT_EQ(r, CR_SUCCESS);
        node = parent;
    }
    // The walk passes through the printer's own hub and never reaches the other maker's printer,
    // which is a sibling of that hub.
    EXPECT_EQ(chain, (std::vector<std::u16string>{kPrinterFunction, kPrinterUsb, u"USB\\VID_058F&PID_9254\\5&1",
                                                  u"USB\\ROOT_HUB\\4&1", u"PCI\\VEN_8086&DEV_24C2\\3&1",
                                                  u"HTREE\\ROOT\\0"}));
    DEVINST root = 0;
    // Locating with no id answers the root, which is the same handle the walk ended on.
    EXPECT_EQ(CM_Locate_DevNodeW(&root, nullptr, 0), CR_SUCCESS);
    EXPECT_EQ(root, node);
}

TEST_F(DeviceTreeTest, ConfigManagerChildrenSiblingsAndFailures) {
    DEVINST hub = 0, child = 0, sibling = 0;
    ASSERT_EQ(CM_Locate_DevNodeW(&hub, u"USB\\ROOT_HUB\\4&1", 0), CR_SUCCESS);
    // The root hub's first child is the generic hub, the first node after it in tree order whose
    // parent is the root hub.
    ASSERT_EQ(CM_Get_Child(&child, hub, 0), CR_SUCCESS);
    EXPECT_EQ(IdForDevInst(child), u"USB\\VID_058F&PID_9254\\5&1");
    // The hub's next sibling is the other maker's printer; the printer below the hub is the hub's
    // child, not its sibling.
    ASSERT_EQ(CM_Get_Sibling(&sibling, child, 0), CR_SUCCESS);
    EXPECT_EQ(IdForDevInst(sibling), u"USB\\VID_04B8&PID_0005\\X9");
    // The value is set to 7 so that the test can see the call clear it to 0 when there is no next
    // sibling.
    DEVINST none = 7;
    EXPECT_EQ(CM_Get_Sibling(&none, sibling, 0), CR_NO_SUCH_DEVNODE);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(CM_Get_Child(&none, sibling, 0), CR_NO_SUCH_DEVNODE);

    DEVINST printer = 0;
    ASSERT_EQ(CM_Locate_DevNodeW(&printer, kPrinterUsb, 0), CR_SUCCESS);
    WCHAR shortBuffer[5];
    // A five-character buffer cannot hold the 26-character id.
    EXPECT_EQ(CM_Get_Device_IDW(printer, shortBuffer, 5, 0), CR_BUFFER_SMALL);
    EXPECT_EQ(CM_Locate_DevNodeW(&printer, u"USB\\VID_0000&PID_0000\\NONE", 0), CR_NO_SUCH_DEVNODE);
    // An unknown flag and a null output are each refused, and locating again afterwards still
    // works.
    EXPECT_EQ(CM_Locate_DevNodeW(&printer, kPrinterUsb, 0x80), CR_INVALID_FLAG);
    EXPECT_EQ(CM_Locate_DevNodeW(nullptr, kPrinterUsb, 0), CR_INVALID_POINTER);
    ASSERT_EQ(CM_Locate_DevNodeW(&printer, kPrinterUsb, 0), CR_SUCCESS);

    // The printer goes: its handle names no present node any more.
    tree.erase(tree.begin() + 4);
    // The printer's USB node was removed from `tree`, so the next read no longer has it. Its
    // handle stays valid as a number but names no present node, the same as a number never given
    // out.
    DEVINST parent = 0;
    EXPECT_EQ(CM_Get_Parent(&parent, printer, 0), CR_INVALID_DEVNODE);
    EXPECT_EQ(CM_Get_Parent(&parent, 0x7FFFFFFF, 0), CR_INVALID_DEVNODE);
}

// With an empty source, sets are still created but hold nothing, and even the root cannot be
// located.
TEST(DeviceTreeWithoutSource, NoDevices) {
    SetDeviceTreeSource({});
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, 0x12);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
    DEVINST root = 0;
    EXPECT_EQ(CM_Locate_DevNodeW(&root, nullptr, 0), CR_NO_SUCH_DEVNODE);
}

}  // namespace
