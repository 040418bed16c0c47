// The status window on its thread, polling a printer of the whole print
// path: job progress, the ribbon running down, alerts, error texts, the
// reminder flag stored in the printer, a user without rights, and the
// printer going offline.
#include "Apps/Vigilo/StatusMonitorFixture.h"
#include "Platform/base/DebugOutput.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/spooler/WinspoolJobs.h"

namespace {

using StatusScenario = StatusMonitorFixture;

TEST_F(StatusScenario, AJobsProgressShowsInTheWindowAndTheTrayTip) {
    Config config;
    config.printsRemaining = 36;
    config.printMsPerPage = 3000;
    MakeMachine(config);
    StartMonitor();
    // Before its first reading the window knows no count: the tip names the printer only.
    ASSERT_TRUE(Automation::WaitForIdle(m_window));
    ASSERT_TRUE(Tray());
    EXPECT_EQ(Tray()->tip, PrintPath::kPrinterName);
    Poll();
    EXPECT_FALSE(Automation::IsShown(m_window));  // nothing to show yet
    ASSERT_TRUE(Tray());
    EXPECT_EQ(Tray()->tip, TrayTip(36, 40));
    EXPECT_EQ(Tray()->icon, ProgramIcon(101));
    SavePicture(m_window, "status-idle");

    const DWORD job = m_machine->Submit({Printer::MakePage(0, 1), Printer::MakePage(0, 1), Printer::MakePage(0, 1)});
    ASSERT_NE(job, 0u);
    // The window comes up for the new job and follows it page by page.
    std::set<std::u16string> pagesSeen;
    for (int i = 0; i < 12 && pagesSeen.size() < 3; ++i) {
        Poll();
        if (!Automation::IsShown(m_window)) continue;
        const std::u16string pageText = ControlText(CPrintStatusDialog::kPageCopyText);
        if (!pageText.empty()) pagesSeen.insert(pageText);
        if (!pageText.empty()) SavePicture(m_window, "status-printing");
        EXPECT_EQ(ControlText(CPrintStatusDialog::kDocumentText), u"photos");
    }
    // Pages may print between two polls; each one seen is a page of the three, one copy.
    ASSERT_FALSE(pagesSeen.empty());
    std::set<std::u16string> possible;
    for (int page = 1; page <= 3; ++page)
        possible.insert(FormatW(PackText(705), {FormatArg(page), FormatArg(3), FormatArg(1), FormatArg(1)}));
    for (const auto& seen : pagesSeen) EXPECT_TRUE(possible.count(seen));
    // Printed and still in the queue, the job shows all its pages printed.
    bool printedSeen = false;
    for (int i = 0; i < 30 && m_machine->Job(job) && !printedSeen; ++i) {
        Poll();
        if (ControlText(CPrintStatusDialog::kStatusText) != PackText(719)) continue;
        printedSeen = true;
        EXPECT_EQ(ControlText(CPrintStatusDialog::kPercentText), FormatW(PackText(704), {FormatArg(100)}));
        EXPECT_EQ(ControlText(CPrintStatusDialog::kPageCopyText),
                  FormatW(PackText(705), {FormatArg(3), FormatArg(3), FormatArg(1), FormatArg(1)}));
    }
    ASSERT_TRUE(m_machine->RunUntil([&] { return !m_machine->Job(job); }, 60'000, 100, 3));
    Poll();
    EXPECT_FALSE(Automation::IsShown(m_window));  // no job, not pinned
    EXPECT_EQ(ControlText(CPrintStatusDialog::kStatusText), PackText(711));
    EXPECT_EQ(Tray()->tip, TrayTip(33, 40));
}

TEST_F(StatusScenario, TheRibbonRunningDownAlertsOnEachOneStepWorseningOnly) {
    Config config;
    config.printsRemaining = 17;
    config.reminderOff = true;  // no alert while printing in this test
    MakeMachine(config);
    StartMonitor();
    Poll();  // from the initial "empty" to "fine": better, no alert
    EXPECT_FALSE(AlertWindow());
    EXPECT_EQ(StoredNumber(u"RIBBON_STATE"), 0u);

    const struct {
        int remaining;
        bool alert;
        int state;
        UINT warning;  // 0: the warning is not shown
        UINT trayIcon;
    } steps[] = {
        {16, false, 0, 0, 101}, {15, true, 1, 707, 131}, {14, false, 1, 707, 131}, {6, false, 1, 707, 131},
        {5, true, 2, 708, 131}, {3, false, 2, 708, 131}, {0, true, 3, 709, 130},   {0, false, 3, 709, 130},
    };
    int alerts = 0;
    for (const auto& s : steps) {
        m_machine->printer->SetPrintsRemaining(s.remaining);
        Poll();
        EXPECT_EQ(AlertWindow() != nullptr, s.alert) << s.remaining;
        if (AlertWindow()) {
            ++alerts;
            EXPECT_TRUE(Automation::IsShown(m_window));  // the window comes up with it
            if (s.remaining == 5) SavePicture(AlertWindow(), "alert");
            CloseAlert();
        }
        EXPECT_EQ(StoredNumber(u"RIBBON_STATE"), static_cast<DWORD>(s.state)) << s.remaining;
        ASSERT_TRUE(Tray());
        EXPECT_EQ(Tray()->icon, ProgramIcon(s.trayIcon)) << s.remaining;
        EXPECT_EQ(Tray()->tip, TrayTip(s.remaining, 40));
        if (s.warning) {
            EXPECT_EQ(ControlText(CPrintStatusDialog::kRibbonWarningText), PackText(s.warning));
        }
        // The expanded layout shows the supply texts whenever the pack is not fine.
        Automation::Render(m_window);
        EXPECT_EQ(ControlShown(CPrintStatusDialog::kRibbonWarningText), s.state != 0) << s.remaining;
        EXPECT_EQ(ControlShown(CPrintStatusDialog::kOrderSuppliesButton), s.state == 0) << s.remaining;
        EXPECT_EQ(ControlShown(CPrintStatusDialog::kLowIcon), s.state == 1 || s.state == 2) << s.remaining;
        EXPECT_EQ(ControlShown(CPrintStatusDialog::kEmptyIcon), s.state == 3) << s.remaining;
        if (s.remaining == 6) SavePicture(m_window, "status-low");
    }
    EXPECT_EQ(alerts, 3);
}

// A job held in the queue whose status the test reports as the language
// monitor does (bits, no text), so that polls see it printing for as long
// as the test wants.
class HeldJob {
public:
    HeldJob(PrintPath::Machine& machine) : m_machine(machine) {
        m_id = machine.StartDoc();
        SetJobW(machine.client, m_id, 0, nullptr, JOB_CONTROL_PAUSE);
        machine.WritePage(Printer::MakePage(0, 1));
        EndDocPrinter(machine.client);
    }
    ~HeldJob() { SetJobW(m_machine.client, m_id, 0, nullptr, JOB_CONTROL_DELETE); }
    bool Report(DWORD bits) {
        DWORD needed = 0;
        GetJobW(m_machine.client, m_id, 1, nullptr, 0, &needed);
        std::vector<BYTE> record(needed);
        if (!needed || !GetJobW(m_machine.client, m_id, 1, record.data(), needed, &needed)) return false;
        auto* info = reinterpret_cast<JOB_INFO_1W*>(record.data());
        info->pStatus = nullptr;
        info->Status = bits;
        return SetJobW(m_machine.client, m_id, 1, record.data(), 0) != FALSE;
    }

private:
    PrintPath::Machine& m_machine;
    DWORD m_id = 0;
};

TEST_F(StatusScenario, ThePrintTimeAlertComesOncePerPrintingUntilTheUserSaysNoMore) {
    Config config;
    config.printsRemaining = 5;
    config.ribbonCode = 3;  // a 20-print pack: from fine it goes straight to very low, so only printing alerts
    MakeMachine(config);
    StartMonitor();
    Poll();
    EXPECT_FALSE(AlertWindow());
    std::optional<HeldJob> job(std::in_place, *m_machine);
    // While the job prints the alert opens once, however many polls see it.
    int alerts = 0;
    for (int printing = 0; printing < 2; ++printing) {
        ASSERT_TRUE(job->Report(JOB_STATUS_PRINTING));
        for (int i = 0; i < 4; ++i) {
            Poll();
            if (AlertWindow()) {
                ++alerts;
                CloseAlert();
            }
        }
        EXPECT_EQ(alerts, printing + 1);
        // The job's printing ends: the next one may alert again.
        ASSERT_TRUE(job->Report(JOB_STATUS_PRINTED));
        Poll();
    }

    // The pack runs out with no job: that alert is where the user asks not
    // to be reminded again, and every printer of the model is told.
    job.reset();
    m_machine->printer->SetPrintsRemaining(0);
    Poll();
    HWND alert = AlertWindow();
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(IsDlgButtonChecked(alert, CLowCartridgeAlertDialog::kReminderCheck));
    // The printer's port holds its interface open without sharing it; it is
    // let go while the command goes, as between two jobs.
    m_machine->host.reset();
    ClearDebugOutput();
    ASSERT_TRUE(Automation::ClickControl(alert, CLowCartridgeAlertDialog::kReminderCheck));
    ASSERT_TRUE(Automation::WaitUntil([&] { return m_machine->printer->DeviceId().find("SLC:1;") != std::string::npos; }));
    EXPECT_TRUE(IsDlgButtonChecked(alert, CLowCartridgeAlertDialog::kReminderCheck));
    EXPECT_EQ(DebugOutput(), std::vector<std::u16string>{m_machine->printer->Path()});
    CloseAlert();
    m_machine->host = std::make_unique<MonitorHost>(*m_machine->service, *m_machine->jobs, MonitorHostConfig{});
    ASSERT_EQ(m_machine->host->AttachPrinter(PrintPath::kPrinterName, PrintPath::kPort, u"QRNLM.dll",
                                             UsbPortMonitor::Table()),
              0u);
    Poll();

    // The printer now reports the flag, and printing alerts no more.
    job.emplace(*m_machine);
    ASSERT_TRUE(job->Report(JOB_STATUS_PRINTING));
    for (int i = 0; i < 4; ++i) {
        Poll();
        EXPECT_FALSE(AlertWindow());
        if (AlertWindow()) CloseAlert();
    }
}

TEST_F(StatusScenario, AnErrorTextBringsTheWindowUpOnceWithTheText) {
    Config config;
    MakeMachine(config);
    StartMonitor();
    Poll();
    m_machine->printer->SetError(0x0001);  // out of paper: the job stays with the monitor's text
    const DWORD job = m_machine->Submit({Printer::MakePage(0, 1)});
    bool shown = false;
    for (int i = 0; i < 10 && !shown; ++i) {
        Poll();
        shown = Automation::IsShown(m_window) && ControlText(CPrintStatusDialog::kStatusText).find(PackText(1)) !=
                                                    std::u16string::npos;
    }
    ASSERT_TRUE(shown);
    SavePicture(m_window, "status-error");
    // The same text on later polls does not bring it up again.
    ASSERT_TRUE(Automation::PressKey(m_window, VK_ESCAPE));
    ASSERT_TRUE(Automation::WaitUntil([&] { return !Automation::IsShown(m_window); }));
    Poll();
    Poll();
    EXPECT_FALSE(Automation::IsShown(m_window));
    m_machine->printer->ClearError();
    ASSERT_TRUE(m_machine->RunUntil([&] { return !m_machine->Job(job); }, 60'000, 100, 3));
}

TEST_F(StatusScenario, AUserWithoutRightsIsAlertedOnceAndTheHiddenIconStaysHidden) {
    Config config;
    config.printsRemaining = 16;
    config.reminderOff = true;
    MakeMachine(config);
    // An administrator's last run stored "fine".
    {
        PrinterData administrator(PrintPath::kPrinterName);
        ASSERT_EQ(administrator.SetRibbonState(eRibbonOk), 0);
        ASSERT_EQ(administrator.SetShowStatus(1), 0);
    }
    SetStandardUser(true);
    StartMonitor();
    Poll();
    m_machine->printer->SetPrintsRemaining(15);
    Poll();
    ASSERT_TRUE(AlertWindow());
    CloseAlert();
    // Its writes fail, but the stale stored "fine" is not taken for the previous state.
    for (int i = 0; i < 4; ++i) {
        Poll();
        EXPECT_FALSE(AlertWindow()) << i;
        if (AlertWindow()) CloseAlert();
    }
    EXPECT_EQ(StoredNumber(u"RIBBON_STATE"), 0u);

    // Hiding the icon holds although SHOW_STATUS still says 1.
    ASSERT_TRUE(Tray());
    PostMessageW(m_window, WM_COMMAND, kHideIconCommand, 0);
    HWND question = Automation::WaitForTopWindow(PackText(742) + u" " + PackText(743));
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(Automation::ClickControl(question, IDOK));
    ASSERT_TRUE(Automation::WaitUntil([&] { return !Tray(); }));
    Poll();
    Poll();
    EXPECT_FALSE(Tray());
    EXPECT_EQ(StoredNumber(u"SHOW_STATUS"), 1u);
    SetStandardUser(false);
}

TEST_F(StatusScenario, OfflineHidesTheWindowAndTheIconComesBackWithThePrinter) {
    for (int ribbonCode : {1, 7}) {  // a pack of 40, and a pack the device ID gives no capacity for
        Config config;
        config.ribbonCode = ribbonCode;
        MakeMachine(config);
        StartMonitor();
        Poll();
        ASSERT_TRUE(Tray()) << ribbonCode;
        PostMessageW(m_window, WM_COMMAND, kShowStatusCommand, 0);
        ASSERT_TRUE(Automation::WaitUntil([&] { return Automation::IsShown(m_window); }));
        Poll();
        EXPECT_TRUE(Automation::IsShown(m_window));  // pinned: no job does not hide it

        m_machine->service->SetPrinterAttributes(PrintPath::kPrinterName, PRINTER_ATTRIBUTE_WORK_OFFLINE);
        Poll();
        EXPECT_FALSE(Automation::IsShown(m_window));  // hidden although pinned
        EXPECT_FALSE(Tray());
        m_machine->service->SetPrinterAttributes(PrintPath::kPrinterName, 0);
        Poll();
        EXPECT_TRUE(Tray()) << ribbonCode;
        EXPECT_FALSE(Automation::IsShown(m_window));  // unpinned by the offline poll
        StopMonitor();
        m_machine.reset();
    }
}

}  // namespace
