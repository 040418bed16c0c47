// Vigilo.exe on the simulated machine: devicesd and spoolerd as daemons, the
// system installed as setup installs it, the program started as the log-on
// starts it (twice here), with a simulated user at the screen who says what
// windows it sees. The print queue of the model comes and goes while it runs; the end
// of the session ends it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "FreshMachine.h"
#include "Machine/desktop/DesktopClient.h"
#include "Machine/devices/service/DeviceProtocol.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/spooler/SpoolerControl.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/Format.h"
#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/registry/Registry.h"
#include "Platform/res/Resources.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/shell/Process.h"
#include "Platform/spooler/SpoolerProtocol.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/sync/Wait.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 60s;

class VigiloOnTheMachine : public testing::Test {
protected:
    void SetUp() override {
        InstallReport installed;
        ASSERT_TRUE(CreateInstalledMachine(QRN_DATA_DIR, installed));
        ASSERT_TRUE(InstalledProgram(installed, u"Vigilo.exe"));
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
        ASSERT_TRUE(m_spooler.Start(error)) << error;
        m_log = MachineRoot() / "run" / "vigilo-user.log";
    }
    void TearDown() override {
        for (auto& p : m_programs)
            if (p.process.hProcess) {
                if (WaitForSingleObject(p.process.hProcess, 0) != WAIT_OBJECT_0) {
                    TerminateProcess(p.process.hProcess, 1);
                    WaitForSingleObject(p.process.hProcess, INFINITE);
                }
                CloseHandle(p.process.hProcess);
                // Its user looks on no longer; before the desktop goes with devicesd.
                p.user.reset();
            }
        m_spooler.Stop();
        m_devices.Stop();
    }

    static std::u16string Program() { return std::u16string(kProgramFolder) + u"\\Vigilo.exe"; }
    // The command of the Run value setup wrote, which starts the program at log-on.
    static std::u16string RunCommand() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::u16string(kInstallPathRegKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        WCHAR text[256] = {};
        DWORD type = 0, size = sizeof text - sizeof(WCHAR);
        const LSTATUS rc =
            RegQueryValueExW(key, std::u16string(kInstallPathRegValueName).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : std::u16string();
    }
    // Started as the log-on starts it, the user saying what they see and
    // doing what `plan` (the words of the monitor's routine) says.
    size_t Start(std::string_view plan = "watch") {
        const auto command = SplitCommandLine(RunCommand());
        EXPECT_EQ(command, std::vector<std::u16string>{Program()});
        m_programs.push_back(StartProgramWithUser(command.empty() ? Program() : command[0], u"", plan, m_log, {}));
        EXPECT_EQ(m_programs.back().error, "");
        return m_programs.size() - 1;
    }
    // The user at the test print program the monitor starts, who closes it.
    std::unique_ptr<UserThread> UserAtTheTestPrint() const { return StartUser("QRNTPA close", m_log); }
    // Once the user has closed it, no test print program is left on the screen.
    static void NoTestPrintLeft() {
        EXPECT_EQ(Desktop::WaitUntil([](const std::vector<Desktop::Window>& windows) {
                      return std::none_of(windows.begin(), windows.end(),
                                          [](const Desktop::Window& w) { return w.program == u"QRNTPA.exe"; });
                  }),
                  ERROR_SUCCESS)
            << "a test print program is still open";
    }
    bool Running(size_t program) {
        return WaitForSingleObject(m_programs[program].process.hProcess, 0) == WAIT_TIMEOUT;
    }
    // Waits (real time) for the program's end; its exit code, or nullopt.
    std::optional<DWORD> WaitForEnd(size_t program, std::chrono::milliseconds limit = kWait) {
        const HANDLE process = m_programs[program].process.hProcess;
        for (auto deadline = std::chrono::steady_clock::now() + limit; Running(program);) {
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(20ms);
        }
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        return code;
    }
    // The log's lines once `line` is among them (real time); empty when it never came.
    std::vector<std::string> WaitForLine(const std::string& line, size_t times = 1) {
        return WaitForLineWhere([&](const std::string& l) { return l == line; }, times);
    }
    // The same for a line that starts with `start`.
    std::vector<std::string> WaitForLineStarting(const std::string& start) {
        return WaitForLineWhere([&](const std::string& l) { return l.starts_with(start); }, 1);
    }
    std::vector<std::string> WaitForLineWhere(const std::function<bool(const std::string&)>& wanted, size_t times) {
        for (auto deadline = std::chrono::steady_clock::now() + kWait; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
            const auto lines = Lines();
            if (static_cast<size_t>(std::count_if(lines.begin(), lines.end(), wanted)) >= times) return lines;
        }
        return {};
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        return text;
    }
    // A queue added once the running monitor watches the spooler is one it
    // sees added (before, it finds the queue as one that was there).
    static bool MonitorWatchesTheSpooler() {
        IpcSocketClient spooler([] { return ServiceSocketPath(kSpoolerServiceName); });
        return WaitForServerWatches(spooler, 1, kWait);
    }
    static void Printer(PrinterAction action, uint32_t arg) {
        IpcSocketClient devices([] { return ServiceSocketPath(kDeviceServiceName); });
        ASSERT_EQ(RemotePrinterControl(devices, action, arg), ERROR_SUCCESS);
    }
    // Ends the program as the end of the session does; its exit code.
    std::optional<DWORD> EndSession(size_t program) {
        EXPECT_EQ(kill(static_cast<pid_t>(m_programs[program].process.dwProcessId), SIGTERM), 0);
        return WaitForEnd(program);
    }
    static std::string TrayTip(int remaining, int capacity) {
        return Utf16ToUtf8(FormatW(InstalledPackText(703), {FormatArg(std::u16string(kQueueName).c_str()), FormatArg(remaining),
                                                   FormatArg(capacity)}));
    }
    static std::string StatusCaption() {
        return Utf16ToUtf8(FormatW(InstalledPackText(731), {FormatArg(std::u16string(kQueueName).c_str())}));
    }

    ScopedMachineRoot m_root;
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd, {ReceivedBytesSetting()}};
    ServiceDaemon m_spooler{"spoolerd", TheBuildOutputs().spoolerd};
    std::filesystem::path m_log;
    std::vector<StartedProgram> m_programs;
};

TEST_F(VigiloOnTheMachine, RunsOnceFollowsTheQueueOfTheModelAndEndsWithTheSession) {
    // Started twice: one of the two ends at once, without a window.
    const size_t first = Start();
    const size_t second = Start();
    std::optional<size_t> ended;
    for (auto deadline = std::chrono::steady_clock::now() + kWait; !ended && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
        if (!Running(first)) ended = first;
        else if (!Running(second)) ended = second;
    }
    ASSERT_TRUE(ended) << "both instances kept running";
    EXPECT_EQ(WaitForEnd(*ended), 0u);
    // Its user, who saw no window of it, is stopped: one user watches the one program.
    m_programs[*ended].user->Stop();
    EXPECT_EQ(m_programs[*ended].user->Finish(), "");
    const size_t running = *ended == first ? second : first;
    ASSERT_TRUE(Running(running));
    ASSERT_TRUE(MonitorWatchesTheSpooler());

    // The queue of the model, installed while it runs: its status window and
    // the test print program, which the user closes.
    const auto testPrint = UserAtTheTestPrint();
    bool added = false;
    ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
    ASSERT_TRUE(added);
    const std::string window = "Vigilo status window: " + StatusCaption();
    auto lines = WaitForLine(window);
    ASSERT_FALSE(lines.empty()) << Joined(Lines());
    lines = WaitForLine("QRNTPA click 1: OK");
    ASSERT_FALSE(lines.empty()) << Joined(Lines());
    // The test print dialog, then the reminder: the program was started once.
    EXPECT_EQ(testPrint->Finish(), "");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("QRNTPA window: ", 0) == 0; }),
              2)
        << Joined(lines);
    NoTestPrintLeft();

    // Deleting the queue ends its status window.
    {
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE queue = nullptr;
        ASSERT_TRUE(OpenPrinterW(std::u16string(kQueueName).c_str(), &queue, &all));
        ASSERT_TRUE(DeletePrinter(queue));
        ClosePrinter(queue);
    }
    lines = WaitForLine("Vigilo status window closed: " + StatusCaption());
    ASSERT_FALSE(lines.empty()) << Joined(Lines());
    EXPECT_TRUE(Running(running));

    // The end of the session ends the program cleanly, and its user with it.
    EXPECT_EQ(EndSession(running), 0u);
    EXPECT_EQ(WaitForSingleObject(m_programs[running].user->Ended(), 60'000), WAIT_OBJECT_0);
    EXPECT_EQ(m_programs[running].user->Finish(), "");
    // One window was seen, once.
    lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), window), 1) << Joined(lines);
}

TEST_F(VigiloOnTheMachine, AUserWhoAsksNotToBeRemindedTurnsThePrintersReminderOff) {
    Printer(PrinterAction::ePrintsRemaining, 20);
    bool added = false;
    ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
    const size_t program = Start("no-reminder");
    ASSERT_FALSE(WaitForLine("Vigilo status window: " + StatusCaption()).empty()) << Joined(Lines());
    // A poll has seen the ribbon as it is.
    ASSERT_FALSE(WaitForLine("Vigilo tray icon: " + TrayTip(20, 40)).empty()) << Joined(Lines());
    auto shown = ShowSimulatedPrinter();
    ASSERT_TRUE(shown);
    ASSERT_NE(shown->deviceId.find(u"SLC:0;"), std::u16string::npos);

    // The ribbon runs low: the next poll raises the alert, and the user asks
    // not to be reminded again, which the printer then keeps.
    Printer(PrinterAction::ePrintsRemaining, 12);
    auto lines = WaitForLine("Vigilo click 2: " + Utf16ToUtf8(InstalledPackText(741)));
    ASSERT_FALSE(lines.empty()) << Joined(Lines());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Vigilo alert: " + Utf16ToUtf8(InstalledPackText(748))), lines.end())
        << Joined(lines);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Vigilo click 1019: ", 0) == 0; }),
              lines.end())
        << Joined(lines);
    for (auto deadline = std::chrono::steady_clock::now() + kWait;
         shown && shown->deviceId.find(u"SLC:1;") == std::u16string::npos && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms))
        shown = ShowSimulatedPrinter();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->deviceId.find(u"SLC:1;"), std::u16string::npos) << Utf16ToUtf8(shown->deviceId);
    EXPECT_EQ(EndSession(program), 0u);
}

TEST_F(VigiloOnTheMachine, AUserWhoHidesTheTrayIconThroughItsMenuHasTheChoiceStored) {
    bool added = false;
    ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
    const size_t program = Start("hide-icon");
    // The status window may still show its first title when the user hides its icon.
    ASSERT_FALSE(WaitForLineStarting("Vigilo hid the icon of: ").empty()) << Joined(Lines());
    ASSERT_FALSE(WaitForLine("Vigilo status window: " + StatusCaption()).empty()) << Joined(Lines());
    // The printer's setting that keeps the icon away on the polls to come.
    std::optional<DWORD> showStatus;
    for (auto deadline = std::chrono::steady_clock::now() + kWait;
         showStatus != 0u && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        HANDLE queue = nullptr;
        if (!OpenPrinterW(std::u16string(kQueueName).c_str(), &queue, nullptr)) continue;
        DWORD type = 0, value = 0, needed = 0;
        if (GetPrinterDataW(queue, u"SHOW_STATUS", &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) ==
            ERROR_SUCCESS)
            showStatus = value;
        ClosePrinter(queue);
    }
    EXPECT_EQ(showStatus, 0u);
    EXPECT_EQ(EndSession(program), 0u);
}

TEST_F(VigiloOnTheMachine, ARunningMonitorSurvivesASpoolerRestartAndTakesUpAQueueAddedAfterIt) {
    bool added = false;
    ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
    const size_t program = Start();
    const std::string window = "Vigilo status window: " + StatusCaption();
    const std::string icon = "Vigilo tray icon: " + TrayTip(36, 40);
    ASSERT_FALSE(WaitForLine(icon).empty()) << Joined(Lines());

    // The spooler goes and comes back under the running program: the queue's
    // window is made anew on the new connection, and its tray icon returns.
    ASSERT_EQ(m_spooler.Stop(), 0);
    std::string error;
    ASSERT_TRUE(m_spooler.Start(error)) << error;
    ASSERT_FALSE(WaitForLine(window, 2).empty()) << Joined(Lines());
    ASSERT_FALSE(WaitForLine(icon, 2).empty()) << Joined(Lines());
    EXPECT_TRUE(Running(program));

    // A second queue of the printer, added after the restart: the server's
    // watch, set up anew, reports it; it gets its window and its test print.
    ASSERT_TRUE(MonitorWatchesTheSpooler());
    const auto testPrint = UserAtTheTestPrint();
    std::u16string name(u"Varnel 770 upstairs"), port(kQueuePort), driver(kQueueDriver);
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    HANDLE queue = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(queue, nullptr) << GetLastError();
    ClosePrinter(queue);
    const std::string upstairs = Utf16ToUtf8(FormatW(InstalledPackText(731), {FormatArg(name.c_str())}));
    ASSERT_FALSE(WaitForLine("Vigilo status window: " + upstairs).empty()) << Joined(Lines());
    ASSERT_FALSE(WaitForLine("QRNTPA click 1: OK").empty()) << Joined(Lines());
    EXPECT_EQ(testPrint->Finish(), "");
    NoTestPrintLeft();
    EXPECT_EQ(EndSession(program), 0u);
}

// The person at the screen as the machine tool's command: `machine user`
// follows the monitor it meets until the session ends it, then the rest of
// its plan, and ends well.
TEST_F(VigiloOnTheMachine, MachineUserWatchesTheMonitorUntilTheSessionEndsIt) {
    Printer(PrinterAction::ePrintsRemaining, 20);
    bool added = false;
    ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
    const size_t program = Start("");  // no user of this process
    ProgramRun tool;
    std::thread person([&] {
        tool = RunHostTool(TheBuildOutputs().machineTool,
                           {"--root", MachineRoot().string(), "user", "Vigilo watch; gone \"" + StatusCaption() + "\"",
                            "--log", m_log.string()},
                           {}, MachineRoot() / "run" / "machine-user.log", kWait);
    });
    ASSERT_FALSE(WaitForLine("Vigilo tray icon: " + TrayTip(20, 40)).empty()) << Joined(Lines());
    EXPECT_EQ(EndSession(program), 0u);
    person.join();
    EXPECT_TRUE(tool.ended) << tool.error;
    EXPECT_EQ(tool.exitCode, 0u) << Joined(tool.userLines);
    const auto lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Vigilo status window: " + StatusCaption()), 1) << Joined(lines);
    EXPECT_EQ(lines.back(), "user gone: " + StatusCaption()) << Joined(lines);
}

}  // namespace
