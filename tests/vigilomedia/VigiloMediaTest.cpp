// The media watcher of Vigilo.exe on the simulated machine: devicesd and
// spoolerd as daemons, the system installed as setup installs it with the
// recording stand-in in the photo wizard's place (Picferry.exe in the
// program folder), and cards and a camera attached through the device
// service's controls as the machine tool attaches them; a simulated user at
// the screen reads and closes the alerts.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "FreshMachine.h"
#include "Machine/devices/camera/CameraUsb.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Machine/tool/TrayCommands.h"
#include "Platform/base/Format.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/res/Resources.h"
#include "Platform/sync/Wait.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWait = 60s;

class VigiloMedia : public testing::Test {
protected:
    void SetUp() override {
        InstallReport installed;
        ASSERT_TRUE(CreateInstalledMachine(QRN_DATA_DIR, installed));
        // The install's choice of wizard: the stand-in that records each start.
        const auto wizard = MapWindowsPath(std::u16string(kProgramFolder) + u"\\Picferry.exe");
        ASSERT_TRUE(wizard);
        fs::copy_file(WIZARD_STANDIN, *wizard, fs::copy_options::overwrite_existing);
        for (const char* folder : {"Card", "Other", "CameraCard"}) {
            fs::create_directories(m_root.drive() / folder / "DCIM");
            std::ofstream(m_root.drive() / folder / "DCIM" / "IMG_0001.JPG") << "photo";
        }
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
        ASSERT_TRUE(m_spooler.Start(error)) << error;
    }
    void TearDown() override {
        Stop();
        m_spooler.Stop();
        m_devices.Stop();
    }

    void Start(std::string_view plan = "watch") {
        m_vigilo = StartProgramWithUser(std::u16string(kProgramFolder) + u"\\Vigilo.exe", u"", plan,
                                        MachineRoot() / "run" / "vigilo-user.log", {});
        ASSERT_EQ(m_vigilo.error, "");
    }
    // The end of the session ends the program.
    void Stop() {
        if (!m_vigilo.process.hProcess) return;
        kill(static_cast<pid_t>(m_vigilo.process.dwProcessId), SIGTERM);
        EXPECT_EQ(WaitForSingleObject(m_vigilo.process.hProcess, 60'000), WAIT_OBJECT_0);
        DWORD code = 1;
        EXPECT_TRUE(GetExitCodeProcess(m_vigilo.process.hProcess, &code));
        EXPECT_EQ(code, 0u);
        CloseHandle(m_vigilo.process.hProcess);
        m_vigilo.process = {};
        // Its user looks on no longer; before the desktop goes with devicesd.
        m_vigilo.user.reset();
    }
    DWORD Insert(CardReader reader, const char16_t* folder) {
        return RemoteCardControl(*m_controls, {CardAction::eInsert, reader, folder});
    }
    // `busySeconds`: another program holds the camera that long after plug-in.
    DWORD PlugCamera(uint32_t busySeconds = 0) {
        CameraControlRequest r;
        r.action = CameraAction::ePlug;
        r.folder = u"C:\\CameraCard";
        r.busySeconds = busySeconds;
        return RemoteCameraControl(*m_controls, r);
    }
    // The stand-in's starts, once there are `count` whole lines (real time).
    std::vector<std::string> WaitForStarts(size_t count) {
        std::vector<std::string> lines;
        for (auto deadline = std::chrono::steady_clock::now() + kWait; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
            lines = Starts();
            if (lines.size() >= count) break;
        }
        return lines;
    }
    // The simulated user's lines once `line` is among them (real time).
    std::vector<std::string> WaitForUserLine(const std::string& line) {
        std::vector<std::string> lines;
        for (auto deadline = std::chrono::steady_clock::now() + kWait; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
            lines.clear();
            std::ifstream in(MachineRoot() / "run" / "vigilo-user.log");
            for (std::string l; std::getline(in, l);) lines.push_back(l);
            if (std::find(lines.begin(), lines.end(), line) != lines.end()) return lines;
        }
        return {};
    }
    std::vector<std::string> Starts() const {
        std::vector<std::string> lines;
        std::ifstream in(m_root.drive() / "Picferry-starts.txt");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only whole lines: the stand-in may be writing its last one.
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }

    ScopedMachineRoot m_root;
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd};
    ServiceDaemon m_spooler{"spoolerd", TheBuildOutputs().spoolerd};
    std::shared_ptr<IpcSocketClient> m_controls =
        std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDeviceServiceName); });
    StartedProgram m_vigilo;
};

TEST_F(VigiloMedia, ACardInThePrinterAndThenACameraEachStartTheWizardAndTheOtherReaderIsIgnored) {
    // Both cards are in when the monitor starts: had the other reader's card
    // counted, two sources would have been new at once and nothing started.
    ASSERT_EQ(Insert(CardReader::eOther, u"C:\\Other"), ERROR_SUCCESS);
    ASSERT_EQ(Insert(CardReader::ePrinter, u"C:\\Card"), ERROR_SUCCESS);
    Start();
    EXPECT_EQ(WaitForStarts(1), std::vector<std::string>{"E:"});

    // A camera plugged in later: its USB device's path, found and probed by
    // the running program through the device service.
    ASSERT_EQ(PlugCamera(), ERROR_SUCCESS);
    const std::string cameraPath = "\\\\?\\usb#vid_7a51&pid_7c01#SIM0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    EXPECT_EQ(WaitForStarts(2), (std::vector<std::string>{"E:", cameraPath}));
    CameraShowReply camera;
    ASSERT_EQ(RemoteCameraShow(*m_controls, camera), ERROR_SUCCESS);
    EXPECT_GE(camera.commandCount, 1u);
    EXPECT_EQ(camera.sessionId, 0u);  // asked outside a session
    Stop();
    EXPECT_EQ(Starts().size(), 2u);
}

TEST_F(VigiloMedia, ACameraHeldByAnotherProgramAtPlugInStartsTheWizardOnceItIsLetGo) {
    Start();
    // The first probes find it held; a later one, after it is let go, finds it answering.
    ASSERT_EQ(PlugCamera(4), ERROR_SUCCESS);
    const std::string cameraPath = "\\\\?\\usb#vid_7a51&pid_7c01#SIM0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    EXPECT_EQ(WaitForStarts(1), std::vector<std::string>{cameraPath});
    CameraShowReply camera;
    ASSERT_EQ(RemoteCameraShow(*m_controls, camera), ERROR_SUCCESS);
    EXPECT_EQ(camera.busySeconds, 4u);
    EXPECT_GE(camera.commandCount, 1u);
    Stop();
}

TEST_F(VigiloMedia, ACardAndACameraAtOnceRaiseTheAlertAndStartNothing) {
    ASSERT_EQ(Insert(CardReader::ePrinter, u"C:\\Card"), ERROR_SUCCESS);
    ASSERT_EQ(PlugCamera(), ERROR_SUCCESS);
    Start();
    // Both are new in the first pass; the user reads the alert and closes it.
    const auto lines = WaitForUserLine("Vigilo multiple sources alert: " + Utf16ToUtf8(InstalledPackText(751)));
    ASSERT_FALSE(lines.empty());
    Stop();
    EXPECT_TRUE(Starts().empty());
}

TEST_F(VigiloMedia, TheEndOfTheSessionClosesEveryBoxTheProgramHasOpenAndEndsIt) {
    // The printer's queue, its ribbon about to run low.
    ASSERT_EQ(RemotePrinterControl(*m_controls, PrinterAction::ePrintsRemaining, 16), ERROR_SUCCESS);
    bool added = false;
    ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
    // The multiple-sources alert, on the media watcher's thread; the user leaves it open.
    ASSERT_EQ(Insert(CardReader::ePrinter, u"C:\\Card"), ERROR_SUCCESS);
    ASSERT_EQ(PlugCamera(), ERROR_SUCCESS);
    Start("watch leave-open");
    ASSERT_FALSE(WaitForUserLine("Vigilo multiple sources alert: " + Utf16ToUtf8(InstalledPackText(751))).empty());
    // The low-cartridge alert, on the status window's thread.
    const std::string tip = Utf16ToUtf8(
        FormatW(InstalledPackText(703), {FormatArg(std::u16string(kQueueName).c_str()), FormatArg(16), FormatArg(40)}));
    ASSERT_FALSE(WaitForUserLine("Vigilo tray icon: " + tip).empty());
    ASSERT_EQ(RemotePrinterControl(*m_controls, PrinterAction::ePrintsRemaining, 12), ERROR_SUCCESS);
    ASSERT_FALSE(WaitForUserLine("Vigilo alert: " + Utf16ToUtf8(InstalledPackText(748))).empty());
    // The tray menu, open above the alert.
    IpcSocketClient desktop([] { return ServiceSocketPath(kDesktopServiceName); });
    TrayCommand click;
    click.kind = TrayCommand::Kind::eClick;
    click.mouseMessage = WM_RBUTTONUP;
    std::ostringstream out, err;
    ASSERT_EQ(RunTrayCommand(click, desktop, out, err), 0) << err.str();
    bool menuOpen = false;
    for (auto deadline = std::chrono::steady_clock::now() + kWait; !menuOpen && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
        std::ostringstream shown;
        RunTrayCommand(TrayCommand{}, desktop, shown, err);
        menuOpen = shown.str().find("Menu open") != std::string::npos;
    }
    ASSERT_TRUE(menuOpen);
    // The end of the session closes them all and the program ends cleanly.
    Stop();
}

}  // namespace
