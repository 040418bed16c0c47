// The main job's status monitor: Vigilo.exe started as at log-on, picking
// up the new queue, following the photo's job in its status window and tray
// tip, and the low-cartridge alert, which its user answers "don't remind
// me"; the printer's device ID then says so. The end of the session ends it.
#include <signal.h>

#include <algorithm>
#include <thread>

#include "Apps/Vigilo/CLowCartridgeAlertDialog.h"
#include "Common/Headers/DeviceId.h"
#include "Common/Headers/StResourceString.h"
#include "Machine/spooler/SpoolerControl.h"
#include "Machine/tool/DemoRun.h"
#include "Machine/tool/Installer.h"
#include "Machine/tool/PrintRun.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/registry/Registry.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/spooler/SpoolerProtocol.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/sync/Sync.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kLookTimeout = 60s;
constexpr auto kEndTimeout = 30s;
// How long the status window may take to show a printed job as printed.
constexpr auto kJobShownTimeout = 15s;
// The status window's text for a job the spooler reports printed.
constexpr UINT kStatusPrintedText = 719;
// Prints left on the ribbon once it runs low: 15 of a 40-print pack is one
// step down from a good pack, where the monitor raises its alert.
constexpr uint32_t kLowRibbon = 15;

// The command of the Run value setup wrote, which starts the monitor at log-on.
std::u16string RunCommand() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::u16string(kInstallPathRegKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    WCHAR text[512] = {};
    DWORD type = 0, size = sizeof text - sizeof(WCHAR);
    const LSTATUS rc = RegQueryValueExW(key, std::u16string(kInstallPathRegValueName).c_str(), nullptr, &type,
                                        reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : std::u16string();
}

bool StartsWith(const std::string& line, std::string_view prefix) { return line.compare(0, prefix.size(), prefix) == 0; }

// The reminder flag the printer's device ID reports; nullopt when it shows none.
std::optional<bool> ReminderFlag() {
    const auto printer = ShowSimulatedPrinter();
    DeviceId id;
    bool flag = false;
    if (!printer || !id.Parse(Utf16ToUtf8(printer->deviceId).c_str()) || !id.GetSLC(&flag)) return std::nullopt;
    return flag;
}

}  // namespace

std::filesystem::path DemoRun::StatusMonitorLog() { return MachineRoot() / "run" / "Vigilo-user.log"; }

bool DemoRun::StartStatusMonitor(std::string_view wizardPlan) {
    const std::u16string command = RunCommand();
    const auto words = SplitCommandLine(command);
    if (words.empty()) return m_story.Failed("setup wrote no Run value for the status monitor");
    m_story.Tell("The user logs on: the Run value starts " + Utf16ToUtf8(command) +
                 "; a simulated user at the screen looks at its windows and answers alerts \"don't remind me\".");
    // The wizard the monitor starts meets the same person, who acts there as this plan says.
    m_wizardPlan = wizardPlan;
    IpcSocketClient spooler([] { return ServiceSocketPath(kSpoolerServiceName); });
    uint32_t watchesBefore = 0;
    if (DWORD e = RemoteServerWatches(spooler, watchesBefore))
        return m_story.Failed("the spooler does not say who watches it (error " + std::to_string(e) + ")");
    m_statusMonitor = StartProgramWithUser(words[0], {}, "no-reminder", StatusMonitorLog(), {}, PicturesFolder());
    if (!m_statusMonitor.error.empty()) return m_story.Failed(m_statusMonitor.error);
    // The printer comes once the monitor watches the spooler: a queue that
    // is there when it starts is one it finds, not one added.
    if (!WaitForServerWatches(spooler, watchesBefore + 1, kLookTimeout))
        return m_story.Failed("the status monitor never watched the spooler's printers");
    return true;
}

void DemoRun::TellStatusMonitorLines(const std::vector<std::string>& lines) {
    std::vector<std::string> told;
    for (size_t i = m_statusMonitorLinesTold; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        told.push_back(line);
        if (!IsPictureLine(line)) m_story.Tell(line, 2);
    }
    // The users of the programs the monitor starts write to its user's log.
    m_story.TellPictures(told, {});
    m_statusMonitorLinesTold = std::max(m_statusMonitorLinesTold, lines.size());
}

bool DemoRun::TellStatusMonitor(const std::function<bool(const std::string&)>& until, const std::string& waitingFor) {
    bool found = false;
    TellStatusMonitorLines(UserLinesOnceSaid(StatusMonitorLog(), m_statusMonitorLinesTold, until, kLookTimeout, found));
    if (found) return true;
    DWORD code = STILL_ACTIVE;
    if (m_statusMonitor.process.hProcess) GetExitCodeProcess(m_statusMonitor.process.hProcess, &code);
    return m_story.Failed("the status monitor's user never saw " + waitingFor +
                          (code == STILL_ACTIVE ? std::string() : " (Vigilo.exe ended with exit code " + std::to_string(code) + ")"));
}

bool DemoRun::StatusMonitorPicksUpTheQueue() {
    m_story.Tell("The status monitor picked the new queue up:");
    // It starts a test print program of its own on the queue it saw added,
    // which the user closes; the co-installer's printed the page.
    const auto testPrint = StartUser("QRNTPA close", StatusMonitorLog(), PicturesFolder());
    // The same dialog again, as the system shows it: this one the monitor started.
    m_story.NotePictures("QRNTPA", "the second one, which the status monitor started on the queue it saw added");
    const std::string window = "Vigilo status window: ";
    const std::string queue = Utf16ToUtf8(kQueueName);
    if (!TellStatusMonitor(
            [&](const std::string& line) { return StartsWith(line, window) && line.find(queue) != std::string::npos; },
            "the queue's status window"))
        return false;
    const std::string outcome = testPrint->Finish();
    TellStatusMonitorLines(ReadUserLines(StatusMonitorLog()));
    if (!outcome.empty())
        return m_story.Failed("the test print program the status monitor started was not closed (its user " + outcome + ")");
    return true;
}

bool DemoRun::StatusMonitorFollowedTheJob(std::u16string_view document) {
    m_story.Tell("The status monitor followed the job in its status window and tray tip:");
    const std::string shows = "Vigilo status shows: " + Utf16ToUtf8(document) + " | ";
    const size_t from = m_statusMonitorLinesTold;
    if (!TellStatusMonitor([&](const std::string& line) { return StartsWith(line, shows); },
                           "the job in the status window"))
        return false;
    // The window's pictures of the job belong to this step: told up to the
    // picture of the screen with the job shown printed, when the window shows it that long.
    const std::string printed = " | " + Utf16ToUtf8(StResourceString(kStatusPrintedText).Text());
    const auto pictured = [&](const std::vector<std::string>& lines) {
        bool printedSaid = false;
        for (size_t i = from; i < lines.size(); ++i) {
            if (printedSaid && StartsWith(lines[i], "Vigilo screen: ")) return true;
            printedSaid = printedSaid || (StartsWith(lines[i], shows) && lines[i].ends_with(printed));
        }
        return false;
    };
    std::vector<std::string> lines;
    for (const auto deadline = std::chrono::steady_clock::now() + kJobShownTimeout;
         !pictured(lines = ReadUserLines(StatusMonitorLog())) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    TellStatusMonitorLines(lines);
    return true;
}

bool DemoRun::ReminderTurnedOff() {
    m_story.Step("The ribbon runs low: the low-cartridge alert");
    m_story.Tell("machine printer ribbon " + std::to_string(kLowRibbon) + ": the ribbon has " +
                 std::to_string(kLowRibbon) + " prints left.");
    const ProgramRun ribbon =
        RunHostTool(m_build.machineTool, {"--root", MachineRoot().string(), "printer", "ribbon", std::to_string(kLowRibbon)},
                    {}, MachineRoot() / "run" / "ribbon.log", kEndTimeout);
    for (const auto& line : ribbon.userLines) m_story.Tell(line, 2);
    if (!ribbon.ended || ribbon.exitCode != 0)
        return m_story.Failed(ribbon.error.empty() ? "the printer did not take the ribbon's count" : ribbon.error);

    m_story.Tell("The status monitor's next look at the printer raised its alert, which its user answered:");
    const std::string check = "Vigilo click " + std::to_string(CLowCartridgeAlertDialog::kReminderCheck) + ": ";
    const std::string close = "Vigilo click " + std::to_string(IDCANCEL) + ": ";
    bool answered = false;
    if (!TellStatusMonitor(
            [&](const std::string& line) {
                answered = answered || StartsWith(line, check);
                return answered && StartsWith(line, close);
            },
            "the low-cartridge alert"))
        return false;
    // The flag goes to the printer with the vendor command; its device ID says it.
    std::optional<bool> flag;
    for (const auto deadline = std::chrono::steady_clock::now() + kEndTimeout;
         (flag = ReminderFlag(), flag != true) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    const auto printer = ShowSimulatedPrinter();
    m_story.Tell("The printer's device ID: " + (printer ? Utf16ToUtf8(printer->deviceId) : std::string("(none)")));
    if (flag != true) return m_story.Failed("the printer's device ID does not report the reminder turned off (SLC:1)");
    m_story.Tell("SLC:1: the printer keeps the reminder turned off.", 2);
    return true;
}

int DemoRun::EndStatusMonitor() {
    HANDLE process = m_statusMonitor.process.hProcess;
    if (!process) return -1;
    m_statusMonitor.process.hProcess = nullptr;
    DWORD code = 1;
    // The end of the session, as the desktop sends it at log-off.
    if (kill(static_cast<pid_t>(m_statusMonitor.process.dwProcessId), SIGTERM) == 0 &&
        WaitForSingleObject(process, static_cast<DWORD>(std::chrono::milliseconds(kEndTimeout).count())) ==
            WAIT_OBJECT_0) {
        GetExitCodeProcess(process, &code);
    } else {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    }
    CloseHandle(process);
    // Its user looks on no longer.
    m_statusMonitor.user.reset();
    return static_cast<int>(code);
}
