// The device installer against the device service's printer, the spooler's
// queues and the machine's registry, with the system's co-installer.
#include "Machine/devinstall/DeviceInstaller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Machine/devices/service/DeviceServer.h"
#include "Machine/devices/service/DeviceService.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Common/Headers/ProductKeys.h"
#include "Machine/devinstall/DriverPackage.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/devices/SetupApi.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/registry/Registry.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"

namespace {

// The test printer's instance id. Its tail after the last '&' is the port the new queue must get.
constexpr char16_t kPrinterDevice[] = u"USBPRINT\\VARNELPHOTO_PRINTER_770\\7&2A3B4C5D&0&USB001";

// Each test gets a fresh machine root. A simulated printer is served by the device service, and
// the spooler's queues come from the spooler service, both over in-process IPC transports.
struct DeviceInstallerTest : ::testing::Test {
    ScopedMachineRoot root;
    DeviceService devices;
    DeviceServer deviceServer{devices};
    std::shared_ptr<IpcInProcessTransport> deviceTransport = std::make_shared<IpcInProcessTransport>(deviceServer);
    std::shared_ptr<Printer::SimPrinter> printer = Printer::SimPrinter::Create();
    SpoolerService spooler;
    SpoolerServer spoolerServer{spooler};

    // The printer is plugged in and handed to the device service before the remote device tree is
    // connected, so the tree lists it. The co-installer DLL, its phone file and the install path
    // value are in place before the package names that DLL.
    void SetUp() override {
        SetStandardUser(false);
        printer->Plug();
        devices.SetPrinter(printer);
        std::vector<std::u16string> paths;
        ASSERT_EQ(ConnectRemoteDevices(deviceTransport, paths), ERROR_SUCCESS);
        UseRemoteDeviceTree(deviceTransport);
        SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(spoolerServer));
        const auto system = root.drive() / "WINDOWS" / "system32";
        std::filesystem::create_directories(system);
        std::filesystem::copy_file(QRN_COINS_PATH, system / "QRNCoIns.dll");
        const auto program = root.drive() / "Program Files" / "Varnel";
        std::filesystem::create_directories(program);
        // The first test expects this line, without its CRLF, in the printer's phone list.
        std::ofstream(program / "PhoneNum.txt", std::ios::binary) << "0409 555 0100\r\n";
        SetText(kInstallPathRegKey, kInstallPathRegValueName, REG_SZ,
                u"C:\\Program Files\\Varnel\\Vigilo.exe");
        RegisterPackage(kPrinterCoInstallers);
    }
    // Transports and the device tree source are cleared before the printer is unplugged.
    void TearDown() override {
        SetSpoolerTransport(nullptr);
        SetDeviceTreeSource({});
        printer->Unplug();
    }

    // Creates the key if needed, appends a NUL, and writes size + 1 characters, so the c_str
    // terminator goes too. For example, u"a" is written as 'a', 0, 0, which is 6 bytes, and so a
    // one-entry REG_MULTI_SZ ends in two NULs.
    static void SetText(std::u16string_view keyPath, std::u16string_view name, DWORD type, std::u16string text) {
        HKEY key = nullptr;
        const std::u16string path(keyPath), valueName(name);
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        text.push_back(u'\0');
        ASSERT_EQ(RegSetValueExW(key, valueName.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                 DWORD((text.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // Rewrites all three package values in one subkey, so each call replaces the matching id,
    // driver name and co-installer list left by an earlier one.
    static void RegisterPackage(std::u16string_view coInstallers) {
        const std::u16string key = std::u16string(kPrinterClassKey) + u"\\" + std::u16string(kDriverPackageSubkey);
        SetText(key, kMatchingDeviceIdValue, REG_SZ, std::u16string(kPrinterHardwareId));
        SetText(key, kDriverDescValue, REG_SZ, std::u16string(kPrinterDriverName));
        SetText(key, kCoInstallersValue, REG_MULTI_SZ, std::u16string(coInstallers));
    }
    struct Queue {
        std::u16string port;
        std::u16string pnpId;
    };
    // Gives nullopt only when the queue will not open. port or pnpId stays empty when its own read
    // fails, including when level-2 info needs more than 4096 bytes.
    static std::optional<Queue> QueueOf(const std::u16string& name) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
        if (!OpenPrinterW(name.c_str(), &h, &defaults)) return std::nullopt;
        Queue q;
        BYTE buffer[4096];
        DWORD needed = 0;
        if (GetPrinterW(h, 2, buffer, sizeof buffer, &needed))
            q.port = reinterpret_cast<PRINTER_INFO_2W*>(buffer)->pPortName;
        WCHAR id[1024] = {};
        DWORD type = 0;
        if (GetPrinterDataExW(h, u"PnPData", u"DeviceInstanceId", &type, reinterpret_cast<BYTE*>(id), sizeof id,
                              &needed) == ERROR_SUCCESS)
            q.pnpId = id;
        ClosePrinter(h);
        return q;
    }
};

// A full install through InstallNewPrinterDevices: one report, every install function run in the
// platform's order without error, the queue on USB001 holding the device id, and the phone list on
// the printer.
TEST_F(DeviceInstallerTest, PluggedPrinterGetsItsQueueThroughTheInstallFunctions) {
    // Before installing, no queue names the device, so the device counts as new.
    EXPECT_FALSE(DeviceHasPrintQueue(kPrinterDevice));
    const auto reports = InstallNewPrinterDevices();
    ASSERT_EQ(reports.size(), 1u);
    const auto& r = reports[0];
    EXPECT_EQ(r.error, ERROR_SUCCESS) << r.message;
    EXPECT_EQ(r.deviceId, kPrinterDevice);
    EXPECT_EQ(r.coInstallers, std::vector<std::u16string>{u"QRNCoIns.dll,CoDeviceInstall"});
    std::vector<UINT> functions;
    for (const auto& s : r.steps) {
        functions.push_back(s.installFunction);
        EXPECT_EQ(s.result, NO_ERROR) << s.installFunction;
    }
    EXPECT_EQ(functions, (std::vector<UINT>{DIF_SELECTBESTCOMPATDRV, DIF_ALLOW_INSTALL, DIF_INSTALLDEVICEFILES,
                                           DIF_REGISTER_COINSTALLERS, DIF_INSTALLINTERFACES, DIF_INSTALLDEVICE,
                                           DIF_NEWDEVICEWIZARD_FINISHINSTALL, DIF_DESTROYPRIVATEDATA}));
    EXPECT_EQ(r.queue, kPrinterDriverName);
    const auto queue = QueueOf(r.queue);
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->port, u"USB001");
    EXPECT_EQ(queue->pnpId, kPrinterDevice);
    // The co-installer ran at the wizard's end: the printer has the list.
    EXPECT_EQ(printer->PhoneList(), std::vector<std::string>{"0409 555 0100"});
    EXPECT_TRUE(DeviceHasPrintQueue(kPrinterDevice));
    // Plugged in again, the printer has its queue: nothing is installed.
    EXPECT_TRUE(InstallNewPrinterDevices().empty());
}

// A foreign queue on USB002 already holds the driver's name, so the installer must choose " (Copy
// 2)" and still tie that queue to this device.
TEST_F(DeviceInstallerTest, QueueNameOfAnotherPrinterIsNotTaken) {
    std::u16string name(kPrinterDriverName), port = u"USB002", driver(kPrinterDriverName);
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
    const auto r = InstallPrinterDevice(kPrinterDevice);
    EXPECT_EQ(r.error, ERROR_SUCCESS) << r.message;
    EXPECT_EQ(r.queue, std::u16string(kPrinterDriverName) + u" (Copy 2)");
    EXPECT_EQ(QueueOf(r.queue)->pnpId, kPrinterDevice);
}

TEST_F(DeviceInstallerTest, FailuresBeforeTheQueueLeaveNone) {
    struct Case {
        const char* what;
        std::u16string_view coInstallers;
        std::u16string_view matchingId;
        DWORD error;
    };
    const Case kCases[] = {
        {"no package for the device", kPrinterCoInstallers, u"USBPRINT\\SomeOtherPrinter", ERROR_NOT_FOUND},
        {"co-installer missing", u"QRNNone.dll,CoDeviceInstall", kPrinterHardwareId, ERROR_MOD_NOT_FOUND},
        {"entry point missing", u"QRNCoIns.dll,NoSuchEntry", kPrinterHardwareId, ERROR_PROC_NOT_FOUND},
    };
    for (const auto& c : kCases) {
        // Each case first resets the whole package and then overrides only the matching id. The
        // cases run one after another on the same machine, so a queue left by one case would fail
        // the next case's check.
        RegisterPackage(c.coInstallers);
        SetText(std::u16string(kPrinterClassKey) + u"\\" + std::u16string(kDriverPackageSubkey), kMatchingDeviceIdValue,
                REG_SZ, std::u16string(c.matchingId));
        const auto r = InstallPrinterDevice(kPrinterDevice);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_TRUE(r.queue.empty()) << c.what;
        EXPECT_FALSE(DeviceHasPrintQueue(kPrinterDevice)) << c.what;
    }
    // An instance id unknown to the device tree fails when the device info is opened.
    EXPECT_EQ(InstallPrinterDevice(u"USBPRINT\\NONE\\1").error, ERROR_NO_SUCH_DEVINST);
    // None of the failed installs got as far as storing a phone list on the printer.
    EXPECT_EQ(printer->PhoneListsStored(), 0u);
}

// Installations started together run one at a time: the later ones find the
// queue the first made and install nothing, and the printer gets its phone
// list once. Repeated, as the threads overlap differently each round.
TEST_F(DeviceInstallerTest, InstallationsAtOnceMakeOneQueue) {
    constexpr int kRounds = 10;
    constexpr int kInstallers = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const uint32_t listsBefore = printer->PhoneListsStored();
        std::atomic<int> ready{0}, installed{0};
        std::vector<std::thread> installers;
        for (int i = 0; i < kInstallers; ++i)
            installers.emplace_back([&] {
                // A spin barrier: each thread counts itself in and yields until all three have, so
                // their installations start as close together as possible.
                for (++ready; ready < kInstallers;) std::this_thread::yield();
                // Successful reports are summed across threads. Only one should succeed, because
                // the others find the queue under the mutex and install nothing.
                for (const auto& r : InstallNewPrinterDevices()) installed += r.error == ERROR_SUCCESS;
            });
        for (auto& t : installers) t.join();
        EXPECT_EQ(installed, 1);
        EXPECT_TRUE(QueueOf(std::u16string(kPrinterDriverName)));
        EXPECT_FALSE(QueueOf(std::u16string(kPrinterDriverName) + u" (Copy 2)"));
        EXPECT_EQ(printer->PhoneListsStored(), listsBefore + 1);

        // The next round meets the machine as it was before this one.
        for (const auto& name : {std::u16string(kPrinterDriverName), std::u16string(kPrinterDriverName) + u" (Copy 2)"}) {
            HANDLE h = nullptr;
            PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
            if (!OpenPrinterW(name.c_str(), &h, &defaults)) continue;
            EXPECT_TRUE(DeletePrinter(h));
            ClosePrinter(h);
        }
        HKEY product = nullptr;
        // Opening the product key must succeed, because setup wrote it. Deleting "User Prompted"
        // ignores a missing value, since the result is not checked.
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_ALL_ACCESS, &product), ERROR_SUCCESS);
        RegDeleteValueW(product, u"User Prompted");
        RegCloseKey(product);
    }
}

}  // namespace
