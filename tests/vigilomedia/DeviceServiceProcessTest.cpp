// A process that sets nothing up reaches the machine's device service: the
// tree through SetupAPI, and a camera plugged in after the process started
// through CreateFileW on its device path, as Vigilo.exe and Picferry.exe do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Machine/devices/camera/CameraUsb.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/LastError.h"
#include "Platform/devices/SetupApi.h"
#include "Platform/devices/UsbPrint.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"

namespace {

namespace fs = std::filesystem;

// The device paths of the present interfaces of one class, or the last
// error of SetupDiGetClassDevsW when the set cannot be made.
struct InterfaceList {
    DWORD error = ERROR_SUCCESS;
    std::vector<std::u16string> paths;
};

InterfaceList Interfaces(const GUID& interfaceClass) {
    InterfaceList list;
    HDEVINFO set = SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        list.error = GetLastError();
        return list;
    }
    SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, i, &data); ++i) {
        std::vector<BYTE> buffer(1024);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, static_cast<DWORD>(buffer.size()), nullptr, nullptr))
            list.paths.emplace_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    return list;
}

// CreateFileW on a device path: ERROR_SUCCESS when it opened (and is closed
// again at once), else its last error.
DWORD OpenError(const std::u16string& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(h);
    return ERROR_SUCCESS;
}

struct DeviceServiceProcessTest : ::testing::Test {
    void SetUp() override {
        fs::create_directories(m_root.drive() / "Card" / "DCIM");
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
    }
    void TearDown() override { m_devices.Stop(); }

    DWORD Camera(CameraAction action) {
        CameraControlRequest r;
        r.action = action;
        r.folder = u"C:\\Card";
        return RemoteCameraControl(*m_controls, r);
    }

    ScopedMachineRoot m_root;
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd};
    // The machine tool's way to the controls; the code under test uses none.
    std::shared_ptr<IpcSocketClient> m_controls =
        std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDeviceServiceName); });
    const std::u16string m_cameraPath = Camera::CameraDevicePath(u"SIM0001");
};

TEST_F(DeviceServiceProcessTest, TheTreeAndThePrinterComeFromTheMachinesService) {
    PrinterShowReply printer;
    ASSERT_EQ(RemotePrinterShow(*m_controls, printer), ERROR_SUCCESS);
    const InterfaceList printers = Interfaces(GUID_DEVINTERFACE_USBPRINT);
    ASSERT_EQ(printers.error, ERROR_SUCCESS);
    EXPECT_EQ(printers.paths, std::vector<std::u16string>{printer.path});
    EXPECT_EQ(OpenError(printer.path), ERROR_SUCCESS);
}

TEST_F(DeviceServiceProcessTest, ACameraPluggedInLaterAnswersAtItsPathAndIsGoneWhenUnplugged) {
    EXPECT_EQ(OpenError(m_cameraPath), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Camera(CameraAction::ePlug), ERROR_SUCCESS);
    {
        PTP::Transport transport(m_cameraPath.c_str(), static_cast<uint32_t>(m_cameraPath.size() * sizeof(WCHAR)));
        auto device = transport.OpenDevice(1);
        EXPECT_NO_THROW(device->GetDeviceInfo());
    }
    ASSERT_EQ(Camera(CameraAction::eUnplug), ERROR_SUCCESS);
    EXPECT_EQ(OpenError(m_cameraPath), ERROR_FILE_NOT_FOUND);
}

TEST_F(DeviceServiceProcessTest, WithoutTheServiceThereIsNoTreeAndNoDevice) {
    m_devices.Stop();
    EXPECT_EQ(Interfaces(GUID_DEVINTERFACE_USBPRINT).error, RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(OpenError(m_cameraPath), ERROR_FILE_NOT_FOUND);
    // A service that comes back is found again without a restart.
    std::string error;
    ASSERT_TRUE(m_devices.Start(error)) << error;
    EXPECT_EQ(Interfaces(GUID_DEVINTERFACE_USBPRINT).paths.size(), 1u);
}

}  // namespace
