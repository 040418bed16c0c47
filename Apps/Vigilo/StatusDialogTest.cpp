// The status window's commands and dialogs, driven as a user drives them:
// the tray menu, the about box, hiding the icon, the phone list, cancelling
// a job, ordering online, and the window's layout without a known pack.
#include "Apps/Restocker/PhoneListSelection.h"
#include "Apps/Vigilo/StatusMonitorFixture.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MessageBox.h"
#include "Platform/ui/PageAutomation.h"

namespace {

// Adds a one-call start and tray-menu driving to the shared fixture; each test builds its own
// machine through Start, so the printer's configuration can differ from test to test.
class StatusDialog : public StatusMonitorFixture {
protected:
    // Runs one poll after the window's thread is up, so the tray icon and the stored driver-data
    // values exist before a test reads them.
    void Start(Config config = {}) {
        MakeMachine(config);
        StartMonitor();
        Poll();
    }
    // Opens the tray menu with a right click and chooses `command`.
    void ChooseFromTray(UINT command, const std::string& picture = "") {
        // A right button up on the icon opens the menu; the picture is taken while the menu is
        // open, before choosing the command closes it.
        ASSERT_TRUE(Automation::ClickTrayIcon(m_window, CPrintStatusDialog::kTrayIconId, WM_RBUTTONUP));
        ASSERT_TRUE(Automation::WaitForOpenMenu(m_window));
        if (!picture.empty()) {
            std::filesystem::create_directories(QRN_PAGES_DIR);
            EXPECT_TRUE(Automation::SaveTrayToPng(std::filesystem::path(QRN_PAGES_DIR) / (picture + ".png")));
        }
        ASSERT_TRUE(Automation::ChooseMenuItem(m_window, command));
    }
};

TEST_F(StatusDialog, TheTrayMenuShowsTheWindowAndADoubleClickDoesTheSame) {
    Start();
    ChooseFromTray(kShowStatusCommand, "tray-menu");
    // The command is handled on the window's own thread, so the test waits for the window to show;
    // the poll after it checks that a poll does not hide a window the user asked for.
    ASSERT_TRUE(Automation::WaitUntil([&] { return Automation::IsShown(m_window); }));
    Poll();
    EXPECT_TRUE(Automation::IsShown(m_window));  // pinned: stays up without a job
    // Escape closes the window, and the poll after it checks that the window is not shown again on
    // its own.
    ASSERT_TRUE(Automation::PressKey(m_window, VK_ESCAPE));
    ASSERT_TRUE(Automation::WaitUntil([&] { return !Automation::IsShown(m_window); }));
    Poll();
    EXPECT_FALSE(Automation::IsShown(m_window));  // unpinned by closing it

    // A left double click on the icon is the second way in; the command alone shows the window, so
    // no poll is needed.
    ASSERT_TRUE(Automation::ClickTrayIcon(m_window, CPrintStatusDialog::kTrayIconId, WM_LBUTTONDBLCLK));
    ASSERT_TRUE(Automation::WaitUntil([&] { return Automation::IsShown(m_window); }));
}

TEST_F(StatusDialog, TheAboutBoxKeepsItsVersionAndOpensOnce) {
    Start();
    ChooseFromTray(kAboutCommand);
    HWND about = Automation::WaitForTopWindow(PackText(740));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(Automation::ControlText(about, CStatusAboutDialog::kProductText), PackText(742));
    EXPECT_EQ(Automation::ControlText(about, CStatusAboutDialog::kProgramText), PackText(743));
    EXPECT_EQ(Automation::ControlText(about, CStatusAboutDialog::kNoticeText), PackText(744));
    EXPECT_EQ(Automation::ControlText(about, CStatusAboutDialog::kVersionText), u"Version 1.0");
    EXPECT_EQ(Automation::ControlText(about, IDCANCEL), PackText(741));
    SavePicture(about, "about");
    // A second request while it is open opens no second box; polls go on meanwhile.
    Automation::MessageSpy inits(nullptr, WM_INITDIALOG);
    PostMessageW(m_window, WM_COMMAND, ID_APP_ABOUT, 0);
    Poll();
    EXPECT_EQ(inits.Count(), 0u);
    EXPECT_EQ(Automation::FindTopWindow(PackText(740)), about);
    ASSERT_TRUE(Automation::ClickControl(about, IDCANCEL));
    ASSERT_TRUE(Automation::WaitUntil([&] { return !IsWindow(about); }));
}

TEST_F(StatusDialog, HidingTheIconAsksFirstAndStoresTheChoice) {
    Start();
    // Cancel comes first, so that round checks that a refused question keeps the icon and a
    // nonzero SHOW_STATUS; the OK round then leaves the icon hidden for the checks after the loop.
    for (int answer : {IDCANCEL, IDOK}) {
        ChooseFromTray(kHideIconCommand);
        HWND question = Automation::WaitForTopWindow(PackText(742) + u" " + PackText(743));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(Automation::ControlText(question, kMessageBoxTextId), PackText(702));
        ASSERT_TRUE(Automation::ClickControl(question, answer));
        ASSERT_TRUE(Automation::WaitUntil([&] { return !IsWindow(question); }));
        // Lets the window finish handling the answer before the tray and the stored value are
        // read.
        ASSERT_TRUE(Automation::WaitForIdle(m_window));
        if (answer == IDCANCEL) {
            EXPECT_TRUE(Tray());
            EXPECT_NE(StoredNumber(u"SHOW_STATUS"), 0u);
        }
    }
    EXPECT_FALSE(Tray());
    EXPECT_EQ(StoredNumber(u"SHOW_STATUS"), 0u);
    // While SHOW_STATUS is zero, a poll alone does not bring the icon back.
    Poll();
    EXPECT_FALSE(Tray());
    // The driver's status page turns it on again; the next poll brings the icon back.
    ASSERT_EQ(PrinterData(PrintPath::kPrinterName).SetShowStatus(1), 0);
    Poll();
    EXPECT_TRUE(Tray());
}

TEST_F(StatusDialog, CancelPrintingDeletesTheFirstJobAndNothingWithoutOne) {
    Config config;
    config.printMsPerPage = 5000;
    Start(config);
    PostMessageW(m_window, WM_COMMAND, kShowStatusCommand, 0);
    ASSERT_TRUE(Automation::WaitUntil([&] { return Automation::IsShown(m_window); }));
    Poll();
    // With no job in the queue the cancel button is disabled; it is enabled only after a poll has
    // seen the job.
    EXPECT_FALSE(Automation::IsEnabled(Automation::FindControl(m_window, CPrintStatusDialog::kCancelPrintingButton)));

    // The printer is busy, so the job waits in the queue with nothing printed.
    m_machine->printer->SetBusy(true);
    const DWORD job = m_machine->Submit({Printer::MakePage(0, 1), Printer::MakePage(0, 2), Printer::MakePage(0, 3)});
    Poll();
    ASSERT_TRUE(m_machine->Job(job));
    ASSERT_TRUE(Automation::WaitUntil([&] {
        return Automation::IsEnabled(Automation::FindControl(m_window, CPrintStatusDialog::kCancelPrintingButton));
    }));
    ASSERT_TRUE(Automation::ClickControl(m_window, CPrintStatusDialog::kCancelPrintingButton));
    // Moves the clock on until the job is gone from the queue; busy is released only afterwards,
    // so no page of the cancelled job can print and PagesComplete stays at zero.
    ASSERT_TRUE(m_machine->RunUntil([&] { return !m_machine->Job(job); }, 60'000, 100, 3));
    m_machine->printer->SetBusy(false);
    EXPECT_EQ(m_machine->printer->PagesComplete(), 0u);
}

TEST_F(StatusDialog, OrderingOnlineOpensThisPrintersAddress) {
    Config config;
    config.printsRemaining = 12;
    Start(config);
    EXPECT_FALSE(AlertWindow());  // from the initial "empty" to "low" is no worsening
    // Clears earlier requests, so the first recorded request after the click is the one from the
    // online button.
    ClearRecordedShellExecuteRequests();
    PostMessageW(m_window, WM_COMMAND, kShowStatusCommand, 0);
    HWND online = Automation::FindControl(m_window, CPrintStatusDialog::kOrderOnlineButton);
    ASSERT_TRUE(Automation::WaitUntil([&] { return Automation::IsShown(m_window); }));
    Automation::Render(m_window);  // the expanded layout shows the online button
    // The button's shown state is printed only when the click fails, to tell a hidden button from
    // a click that did not land.
    ASSERT_TRUE(Automation::ClickControl(m_window, CPrintStatusDialog::kOrderOnlineButton)) << Automation::IsShown(online);
    ASSERT_TRUE(Automation::WaitUntil([] { return !RecordedShellExecuteRequests().empty(); }));
    const auto request = RecordedShellExecuteRequests().at(0);
    // The address is the pack's base text followed by this printer's query values, and it is
    // opened minimized.
    EXPECT_EQ(request.file, PackText(726) + u"LC=00000409&ST=VPP7700001234&MD=770&CRU=05,40,01,12");
    EXPECT_EQ(request.showCommand, SW_SHOWMINIMIZED);
    EXPECT_TRUE(request.opened);
}

TEST_F(StatusDialog, ThePhoneChoiceIsStoredAtOnce) {
    Config config;
    config.printsRemaining = 10;
    config.reminderOff = true;
    Start(config);
    // Closes any alert the first poll opened before the combo is used.
    if (AlertWindow()) CloseAlert();
    HWND combo = Automation::FindControl(m_window, CPrintStatusDialog::kPhoneCombo);
    ASSERT_NE(combo, nullptr);
    const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    // Needs at least two entries, so that index 1 is a choice other than the first entry.
    ASSERT_GE(count, 2);
    PostMessageW(m_window, WM_COMMAND, kShowStatusCommand, 0);
    ASSERT_TRUE(Automation::WaitUntil([&] { return Automation::IsShown(combo); }));
    ASSERT_TRUE(Automation::SelectComboItem(combo, 1));
    // The choice is read back while the window is still open, which shows it is stored as soon as
    // it is chosen.
    ASSERT_TRUE(Automation::WaitUntil([&] { return ReadPhoneListSelection() == 1; }));
}

TEST_F(StatusDialog, WithoutAKnownCapacityTheWindowStaysCompact) {
    Config config;
    config.ribbonCode = 7;  // no capacity for this code
    config.printsRemaining = 0;
    Start(config);
    EXPECT_FALSE(AlertWindow());
    EXPECT_EQ(StoredNumber(u"RIBBON_STATE"), 3u);  // still stored
    PostMessageW(m_window, WM_COMMAND, kShowStatusCommand, 0);
    ASSERT_TRUE(Automation::WaitUntil([&] { return Automation::IsShown(m_window); }));
    Automation::Render(m_window);
    // Without a capacity the ribbon warning text is hidden, while the order supplies button stays.
    EXPECT_FALSE(ControlShown(CPrintStatusDialog::kRibbonWarningText));
    EXPECT_TRUE(ControlShown(CPrintStatusDialog::kOrderSuppliesButton));
    RECT window{}, button{};
    GetWindowRect(m_window, &window);
    GetWindowRect(Automation::FindControl(m_window, CPrintStatusDialog::kCancelPrintingButton), &button);
    // The window ends 10 units below the cancel button's bottom, so nothing is laid out beneath
    // that button in the compact layout.
    EXPECT_EQ(window.bottom, button.bottom + 10);
}

}  // namespace
