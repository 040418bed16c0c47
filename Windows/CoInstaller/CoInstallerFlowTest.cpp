// The co-installer as the device installer meets it: QRNCoIns.dll loaded from
// the system folder and called for install functions, against the device
// service's simulated printer, the spooler's queues and the machine's
// registry, with a program in place of the test print program that records
// how it was started.
#include "Windows/CoInstaller/CoInstallerFlow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Machine/devices/service/DeviceServer.h"
#include "Machine/devices/service/DeviceService.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/module/Module.h"
#include "Platform/registry/Registry.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"
#include "Windows/CoInstaller/DeviceExceptions.h"
#include "Windows/CoInstaller/TestDevices.h"
#include "Windows/CoInstaller/TestRegistry.h"

namespace CoInstaller {
namespace {

using namespace std::chrono_literals;
using test::DeleteRunValue;
using test::SetRunValue;
using test::UserPrompted;

// The folder SetUp fills under root.drive(), written as the code under test sees it through the C:
// drive; the Run value points into it and HandleDeviceInstall appends the phone file and
// QRNTPA.exe to it.
constexpr char16_t kFolder[] = u"C:\\Program Files\\Varnel Photo Printer 770";
// A queue name with blanks, so the start records show whether it reaches the test print program as
// one argument or is split.
constexpr char16_t kQueue[] = u"Varnel Photo Printer 770";

// Members are built in declaration order and destroyed in reverse, so each server is built after
// the service it refers to and each transport after its server, and none outlives what it refers
// to.
struct CoInstallerFlowTest : ::testing::Test {
    ScopedMachineRoot root;
    DeviceService devices;
    DeviceServer deviceServer{devices};
    std::shared_ptr<IpcInProcessTransport> deviceTransport = std::make_shared<IpcInProcessTransport>(deviceServer);
    std::shared_ptr<Printer::SimPrinter> printer = Printer::SimPrinter::Create();
    SpoolerService spooler;
    SpoolerServer spoolerServer{spooler};
    HMODULE module = nullptr;
    COINSTALLER_PROC coDeviceInstall = nullptr;
    HDEVINFO set = INVALID_HANDLE_VALUE;
    // cbSize must hold the structure's size before SetupDiEnumDeviceInfo fills the rest.
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    std::u16string deviceId;

    // The printer is plugged and handed to the device service before the device tree is connected,
    // so the DIGCF_PRESENT enumeration below finds it; files and the Run value are in place before
    // the DLL is loaded and called.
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
        const auto program = root.drive() / "Program Files" / "Varnel Photo Printer 770";
        std::filesystem::create_directories(program);
        std::filesystem::copy_file(TEST_TPA, program / "QRNTPA.exe");
        // Only the two number lines are expected on the printer in
        // PhoneListOncePerMachineTestPrintEachTime, so the section line before them is not part of
        // the list.
        std::ofstream(program / "PhoneNum.txt", std::ios::binary) << "[USA]\r\n0409 555 0100\r\n0407 555 0200\r\n";
        // Quoted program path: GetInstallPath turns it into kFolder.
        SetRunValue(REG_SZ, u"\"" + std::u16string(kFolder) + u"\\Vigilo.exe\"");

        // The printer device as the device installer hands it over.
        set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, nullptr, nullptr, DIGCF_PRESENT);
        // Index 0 is taken as the simulated printer, the present printer-class device the tests
        // rely on; deviceId is then what a queue's PnP data must name to count as this device's.
        ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));
        WCHAR id[512];
        ASSERT_TRUE(SetupDiGetDeviceInstanceIdW(set, &device, id, 512, nullptr));
        deviceId = id;

        // Loaded by bare name from the system folder created above, then the exported
        // CoDeviceInstall is the only entry point the tests call, apart from the direct
        // FindPrintQueue and GetInstallPath tests.
        module = LoadLibraryW(u"QRNCoIns.dll");
        ASSERT_NE(module, nullptr);
        coDeviceInstall = reinterpret_cast<COINSTALLER_PROC>(GetProcAddress(module, "CoDeviceInstall"));
        ASSERT_NE(coDeviceInstall, nullptr);
    }
    // Undone in reverse of SetUp: the DLL goes first, then the set and both transports, and the
    // printer is unplugged last.
    void TearDown() override {
        if (module) FreeLibrary(module);
        SetupDiDestroyDeviceInfoList(set);
        SetSpoolerTransport(nullptr);
        SetDeviceTreeSource({});
        printer->Unplug();
    }

    // A queue on the printer's port whose PnP data names `pnpId`.
    static void AddQueue(std::u16string name, const std::u16string& pnpId) {
        std::u16string port = u"USB001", driver = u"Varnel Photo Printer 770";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(h, nullptr);
        // The byte count includes the terminator: an id of 10 characters is written as 22 bytes.
        ASSERT_EQ(SetPrinterDataExW(h, u"PnPData", u"DeviceInstanceId", REG_SZ,
                                    reinterpret_cast<const BYTE*>(pnpId.c_str()), DWORD((pnpId.size() + 1) * 2)),
                  ERROR_SUCCESS);
        ClosePrinter(h);
    }
    // installResult stands for an earlier installer's result: a non-zero value, such as 5, must
    // come back unchanged.
    DWORD FinishInstall(DWORD installResult = 0) {
        COINSTALLER_CONTEXT_DATA context{FALSE, installResult, nullptr};
        return coDeviceInstall(DIF_NEWDEVICEWIZARD_FINISHINSTALL, set, &device, &context);
    }
    // The test print program's starts, each its argument list, once `count`
    // of them have been recorded (it runs as a process of its own).
    std::vector<std::vector<std::string>> TestPrintStarts(size_t count) {
        const auto file = root.drive() / "tpa-args.txt";
        std::vector<std::vector<std::string>> starts;
        // Polls every 5 ms for up to 30 seconds; on timeout it returns what it has, so the
        // caller's size check fails instead of hanging.
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(5ms)) {
            // The whole file is re-read on each pass, so earlier passes are dropped rather than
            // counted twice.
            starts.clear();
            std::ifstream in(file);
            std::vector<std::string> arguments;
            for (std::string line; std::getline(in, line);) {
                // Only a record closed by a "--" line counts; lines still being written after the
                // last one are left out.
                if (line != "--") {
                    arguments.push_back(line);
                    continue;
                }
                starts.push_back(arguments);
                arguments.clear();
            }
            if (starts.size() >= count) break;
        }
        return starts;
    }
};

TEST_F(CoInstallerFlowTest, OtherInstallFunctionsAndAnEarlierFailureDoNothing) {
    AddQueue(kQueue, deviceId);
    const DI_FUNCTION kOthers[] = {DIF_SELECTBESTCOMPATDRV, DIF_ALLOW_INSTALL,      DIF_INSTALLDEVICEFILES,
                                   DIF_REGISTER_COINSTALLERS, DIF_INSTALLINTERFACES, DIF_INSTALLDEVICE,
                                   DIF_NEWDEVICEWIZARD_POSTANALYZE, DIF_DESTROYPRIVATEDATA};
    for (const DI_FUNCTION f : kOthers) {
        COINSTALLER_CONTEXT_DATA context{FALSE, 0, nullptr};
        EXPECT_EQ(coDeviceInstall(f, set, &device, &context), NO_ERROR) << f;
    }
    // No device data and no context: answered NO_ERROR before the context would be read.
    EXPECT_EQ(coDeviceInstall(DIF_NEWDEVICEWIZARD_FINISHINSTALL, set, nullptr, nullptr), NO_ERROR);
    EXPECT_EQ(FinishInstall(5), 5u);
    EXPECT_FALSE(UserPrompted());
    EXPECT_EQ(printer->PhoneListsStored(), 0u);
    // The first start recorded is the one of the finish-install that acts.
    EXPECT_EQ(FinishInstall(), NO_ERROR);
    const auto starts = TestPrintStarts(1);
    ASSERT_EQ(starts.size(), 1u);
}

TEST_F(CoInstallerFlowTest, PhoneListOncePerMachineTestPrintEachTime) {
    AddQueue(kQueue, deviceId);
    EXPECT_EQ(FinishInstall(), NO_ERROR);
    // The flag is set by the first finish-install that sends the list; the second call below finds
    // it set and sends nothing.
    EXPECT_EQ(UserPrompted(), 1u);
    EXPECT_EQ(printer->PhoneList(), (std::vector<std::string>{"0409 555 0100", "0407 555 0200"}));
    EXPECT_EQ(printer->PhoneListsStored(), 1u);

    EXPECT_EQ(FinishInstall(), NO_ERROR);
    EXPECT_EQ(printer->PhoneListsStored(), 1u);
    const auto starts = TestPrintStarts(2);
    // The queue name, blanks and all, is the program's one argument.
    EXPECT_EQ(starts, (std::vector<std::vector<std::string>>(2, {"Varnel Photo Printer 770"})));
}

// The other device's queue comes first, so a lookup that ignored the instance id would pick the
// wrong queue.
TEST_F(CoInstallerFlowTest, TestPrintStartsOnTheNewDevicesQueue) {
    AddQueue(u"Other Printer", u"USBPRINT\\OTHERPRINTER\\7&1&0&USB002");
    AddQueue(u"My \"770\"", deviceId);
    // The program's path unquoted in the Run value works alike.
    SetRunValue(REG_SZ, std::u16string(kFolder) + u"\\Vigilo.exe");
    EXPECT_EQ(FinishInstall(), NO_ERROR);
    // The queue name holds quotes, which must survive JoinCommandLine and reach the program as one
    // argument.
    EXPECT_EQ(TestPrintStarts(1), (std::vector<std::vector<std::string>>{{"My \"770\""}}));
}

// Each case leaves GetInstallPath empty or throwing (the REG_EXPAND_SZ case throws
// ERROR_INVALID_DATA, caught inside HandleDeviceInstall), so no list is offered and no test print
// starts.
TEST_F(CoInstallerFlowTest, WithoutAnInstallFolderNothingHappens) {
    AddQueue(kQueue, deviceId);
    struct Case {
        const char* what;
        std::optional<DWORD> type;
        std::u16string value;
    };
    const Case kCases[] = {
        {"no value", std::nullopt, u""},
        {"not text", REG_EXPAND_SZ, u"\"C:\\Program Files\\Varnel Photo Printer 770\\Vigilo.exe\""},
        {"empty", REG_SZ, u""},
        {"a bare name", REG_SZ, u"Vigilo.exe"},
        {"a relative path", REG_SZ, u"Varnel\\Vigilo.exe"},
        {"a network path", REG_SZ, u"\\\\server\\share\\Vigilo.exe"},
    };
    for (const auto& c : kCases) {
        if (c.type) SetRunValue(*c.type, c.value);
        else DeleteRunValue();
        EXPECT_EQ(FinishInstall(), NO_ERROR) << c.what;
    }
    EXPECT_FALSE(UserPrompted());
    EXPECT_EQ(printer->PhoneListsStored(), 0u);
    SetRunValue(REG_SZ, u"\"" + std::u16string(kFolder) + u"\\Vigilo.exe\"");
    EXPECT_EQ(FinishInstall(), NO_ERROR);
    // Exactly one start proves none of the six cases above started the program.
    EXPECT_EQ(TestPrintStarts(1).size(), 1u);
}

TEST_F(CoInstallerFlowTest, PhoneListFailuresLeaveTheInstallAndTheTestPrint) {
    AddQueue(kQueue, deviceId);
    // The Run value names a folder without the phone file: no send is tried,
    // so the list stays to be sent once the value is mended.
    const auto elsewhere = root.drive() / "Other";
    std::filesystem::create_directories(elsewhere);
    // Only QRNTPA.exe is copied, so the test print still starts from this folder while the phone
    // file is missing.
    std::filesystem::copy_file(TEST_TPA, elsewhere / "QRNTPA.exe");
    SetRunValue(REG_SZ, u"C:\\Other\\Vigilo.exe");
    EXPECT_EQ(FinishInstall(), NO_ERROR);
    EXPECT_FALSE(UserPrompted());
    EXPECT_EQ(printer->PhoneListsStored(), 0u);
    EXPECT_EQ(TestPrintStarts(1).size(), 1u);
    SetRunValue(REG_SZ, u"\"" + std::u16string(kFolder) + u"\\Vigilo.exe\"");
    EXPECT_EQ(FinishInstall(), NO_ERROR);
    EXPECT_EQ(UserPrompted(), 1u);
    EXPECT_EQ(printer->PhoneListsStored(), 1u);
    // Two starts: one from C:\Other, one from kFolder after the value is mended.
    EXPECT_EQ(TestPrintStarts(2).size(), 2u);
}

TEST_F(CoInstallerFlowTest, RefusedCommandLeavesTheInstallAndTheTestPrint) {
    AddQueue(kQueue, deviceId);
    auto refusing = std::make_shared<test::RecordingPrinter>();
    refusing->refuse = true;
    // Replaces the simulated printer's endpoint at its path, so the list command reaches a printer
    // that records and refuses it.
    RegisterDeviceEndpoint(printer->Path(), refusing);
    EXPECT_EQ(FinishInstall(), NO_ERROR);
    EXPECT_EQ(refusing->commands.size(), 1u);
    EXPECT_EQ(TestPrintStarts(1).size(), 1u);
    // The send was tried: a later installation does not try it again.
    EXPECT_EQ(UserPrompted(), 1u);
    refusing->refuse = false;
    EXPECT_EQ(FinishInstall(), NO_ERROR);
    // Still one command: the flag set at the refused try keeps the second finish-install from
    // sending.
    EXPECT_EQ(refusing->commands.size(), 1u);
}

TEST_F(CoInstallerFlowTest, NoQueueOfTheDeviceNoTestPrint) {
    WCHAR name[1024] = {};
    EXPECT_EQ(FindPrintQueue(set, &device, name), 0);
    AddQueue(u"Other Printer", u"USBPRINT\\OTHERPRINTER\\7&1&0&USB002");
    EXPECT_EQ(FindPrintQueue(set, &device, name), 0);
    // Instance ids name a device whatever their case.
    std::u16string lower = deviceId;
    // ASCII-only lowering, enough for an instance id.
    for (auto& c : lower) c = (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
    AddQueue(kQueue, lower);
    EXPECT_EQ(FindPrintQueue(set, &device, name), 1);
    EXPECT_EQ(std::u16string(name), kQueue);
}

TEST_F(CoInstallerFlowTest, InstallPathFromTheRunValue) {
    struct Case {
        DWORD type;
        std::u16string value;
        std::optional<std::u16string> folder;  // nullopt: throws `code`
        DWORD code;
    };
    // 123 characters plus "C:\\" make 126: with its terminator 127 WCHARs, 254 bytes, exactly what
    // GetInstallPath lets RegQueryValueExW fill; one more character needs 256 bytes and gives
    // ERROR_MORE_DATA.
    const std::u16string longName(126 - 3, u'x');
    // A bare name or a relative path gives an empty folder, not an exception; arguments after a
    // quoted path are ignored.
    const Case kCases[] = {
        // The folder of the program, as every program of the system takes it.
        {REG_SZ, u"\"C:\\Program Files\\V\\Vigilo.exe\"", u"C:\\Program Files\\V", 0},
        {REG_SZ, u"\"C:\\V 1\\Vigilo.exe\" /log C:\\Logs\\x.txt", u"C:\\V 1", 0},
        {REG_SZ, u"C:\\V\\Vigilo.exe", u"C:\\V", 0},
        {REG_SZ, u"Vigilo.exe", u"", 0},
        {REG_SZ, u"V\\Vigilo.exe", u"", 0},
        {REG_SZ, u"C:\\" + longName, u"C:", 0},
        {REG_SZ, u"C:\\" + longName + u"y", std::nullopt, ERROR_MORE_DATA},
        {REG_EXPAND_SZ, u"C:\\V\\Vigilo.exe", std::nullopt, ERROR_INVALID_DATA},
    };
    for (const auto& c : kCases) {
        SetRunValue(c.type, c.value);
        try {
            const auto folder = GetInstallPath();
            EXPECT_EQ(std::optional<std::u16string>(folder), c.folder);
        } catch (const WindowsException& e) {
            EXPECT_FALSE(c.folder);
            EXPECT_EQ(e.Code(), c.code);
        }
    }
    // A missing value makes RegQueryValueExW fail, and GetInstallPath throws that error.
    DeleteRunValue();
    EXPECT_THROW(GetInstallPath(), WindowsException);
}

}  // namespace
}  // namespace CoInstaller
