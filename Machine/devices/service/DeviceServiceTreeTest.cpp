// The device service's device tree as a client process sees it through
// SetupAPI and the configuration manager: the printer below its own hub,
// gone when unplugged.
#include "Machine/devices/service/DeviceService.h"

#include <gtest/gtest.h>

#include "Machine/devices/service/DeviceServer.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Platform/base/Clock.h"
#include "Platform/base/LastError.h"
#include "Platform/devices/ConfigManager.h"
#include "Platform/devices/SetupApi.h"
#include "Platform/devices/UsbPrint.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"

namespace {

// Like the card fixture, plus a manual clock; UseRemoteDeviceTree sends this process's SetupAPI
// and configuration manager calls to this service.
struct DeviceServiceTreeTest : ::testing::Test {
    ManualClock clock;
    DeviceService service;
    DeviceServer server{service};
    std::shared_ptr<IpcInProcessTransport> transport = std::make_shared<IpcInProcessTransport>(server);
    std::shared_ptr<Printer::SimPrinter> printer = Printer::SimPrinter::Create();

    void SetUp() override {
        SetClock(&clock);
        printer->Plug();
        service.SetPrinter(printer);
        UseRemoteDeviceTree(transport);
    }
    void TearDown() override {
        // Cleared before the printer unplugs so later tests do not query this fixture's transport.
        SetDeviceTreeSource({});
        printer->Unplug();
        SetClock(nullptr);
    }
    static std::u16string Id(DEVINST node) {
        ULONG length = 0;
        if (CM_Get_Device_ID_Size(&length, node, 0) != CR_SUCCESS) return u"<none>";
        std::u16string id(length + 1, u'\0');
        CM_Get_Device_IDW(node, id.data(), length + 1, 0);
        id.resize(length);
        return id;
    }
    // The printer-class devices' instance ids.
    static std::vector<std::u16string> Printers() {
        // A failed class query yields an empty list, since enumeration fails on the invalid set.
        std::vector<std::u16string> ids;
        HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, nullptr, nullptr, DIGCF_PRESENT);
        SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
        for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
            WCHAR id[512];
            if (SetupDiGetDeviceInstanceIdW(set, &data, id, 512, nullptr)) ids.push_back(id);
        }
        SetupDiDestroyDeviceInfoList(set);
        return ids;
    }
};

TEST_F(DeviceServiceTreeTest, PrinterInterfaceCarriesThePrintersPath) {
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
    // Index 0 exists and index 1 does not, so there is exactly one print interface.
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, 0, &data));
    BYTE buffer[1024];
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer);
    // cbSize is the fixed structure's size while the call may fill the whole buffer.
    detail->cbSize = sizeof *detail;
    SP_DEVINFO_DATA device{sizeof device, {}, 0, 0};
    // The last argument also returns the interface's device, whose instance id is read next.
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, sizeof buffer, nullptr, &device));
    EXPECT_EQ(std::u16string(detail->DevicePath), printer->Path());
    WCHAR id[512];
    ASSERT_TRUE(SetupDiGetDeviceInstanceIdW(set, &device, id, 512, nullptr));
    EXPECT_EQ(std::u16string(id), u"USB\\VID_7A51&PID_6C02\\VPP7700001234");
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, 1, &data));
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DeviceServiceTreeTest, PrinterDeviceLiesBelowThePrintersHub) {
    const auto printers = Printers();
    ASSERT_EQ(printers.size(), 1u);
    DEVINST node = 0;
    ASSERT_EQ(CM_Locate_DevNodeW(&node, printers[0].c_str(), 0), CR_SUCCESS);
    std::vector<std::u16string> ancestors;
    // ancestors[0] is the direct parent; the walk ends at the root, which has no parent.
    for (DEVINST parent = 0; CM_Get_Parent(&parent, node, 0) == CR_SUCCESS; node = parent) ancestors.push_back(Id(parent));
    // USB device, printer's hub, root hub, host controller, root.
    ASSERT_EQ(ancestors.size(), 5u);
    EXPECT_EQ(ancestors[0], u"USB\\VID_7A51&PID_6C02\\VPP7700001234");
    EXPECT_EQ(ancestors[1].rfind(u"USB\\VID_058F&PID_9254\\", 0), 0u);
    EXPECT_EQ(ancestors[2].rfind(u"USB\\ROOT_HUB\\", 0), 0u);
    EXPECT_EQ(ancestors[4], u"HTREE\\ROOT\\0");

    // The host controller is listed by its interface class.
    HDEVINFO controllers = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USB_HOST_CONTROLLER, nullptr, nullptr, 0x12);
    SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
    ASSERT_TRUE(SetupDiEnumDeviceInfo(controllers, 0, &data));
    WCHAR id[512];
    ASSERT_TRUE(SetupDiGetDeviceInstanceIdW(controllers, &data, id, 512, nullptr));
    EXPECT_EQ(std::u16string(id), ancestors[3]);
    SetupDiDestroyDeviceInfoList(controllers);
}

TEST_F(DeviceServiceTreeTest, UnpluggedPrinterLeavesTheTree) {
    const auto printers = Printers();
    ASSERT_EQ(printers.size(), 1u);
    DEVINST node = 0;
    ASSERT_EQ(CM_Locate_DevNodeW(&node, printers[0].c_str(), 0), CR_SUCCESS);
    printer->Unplug();
    EXPECT_TRUE(Printers().empty());
    DEVINST parent = 0;
    // The handle kept from before the unplug is rejected, and the id no longer locates anything.
    EXPECT_EQ(CM_Get_Parent(&parent, node, 0), CR_INVALID_DEVNODE);
    DEVINST gone = 0;
    EXPECT_EQ(CM_Locate_DevNodeW(&gone, printers[0].c_str(), 0), CR_NO_SUCH_DEVNODE);
    // Plugged in again, it is the same device with the same handle.
    printer->Plug();
    DEVINST again = 0;
    ASSERT_EQ(CM_Locate_DevNodeW(&again, printers[0].c_str(), 0), CR_SUCCESS);
    // Replugging yields the same DEVINST value, so a handle kept across an unplug names the device
    // again.
    EXPECT_EQ(again, node);
}

// No service listens.
class NoService final : public IpcTransport {
protected:
    // Fails every call alike, whatever the message.
    DWORD DoCall(uint16_t, std::span<const uint8_t>, std::vector<uint8_t>&, IpcConnectionId, IpcConnectionId*) override {
        return RPC_S_SERVER_UNAVAILABLE;
    }
};

TEST_F(DeviceServiceTreeTest, ServiceOutOfReachFailsTheCalls) {
    UseRemoteDeviceTree(std::make_shared<NoService>());
    SetLastError(0);
    // SetupAPI reports the transport's failure as an invalid set with that error in GetLastError.
    EXPECT_EQ(SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    DEVINST root = 0;
    // The configuration manager turns the same failure into CR_FAILURE; a null id asks for the
    // root.
    EXPECT_EQ(CM_Locate_DevNodeW(&root, nullptr, 0), CR_FAILURE);
}

TEST_F(DeviceServiceTreeTest, TheProcessFollowsTheTransportItIsGivenAndFallsBackToTheSocket) {
    ScopedMachineRoot root;  // no service listens on this machine's socket
    // Without an explicit tree source the process uses the machine's socket, which has no
    // listener, so no printers are found.
    SetDeviceTreeSource({});
    EXPECT_TRUE(Printers().empty());
    SetDeviceServiceTransport(transport);
    EXPECT_EQ(Printers().size(), 1u);
    // With the transport cleared, calls go back to the socket and fail with
    // RPC_S_SERVER_UNAVAILABLE.
    SetDeviceServiceTransport(nullptr);
    SetLastError(0);
    EXPECT_EQ(SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
}

}  // namespace
