// The supplies ordering program as a user meets it on the simulated machine:
// devicesd and spoolerd as daemons, the system installed as setup installs
// it, the simulated printer on its USB port reporting its ribbon through the
// language monitor. The program's start runs in this process against them,
// as Restocker.exe of the program folder, and is driven through its dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "FreshMachine.h"
#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Apps/Restocker/OrderDialogTesting.h"
#include "Apps/Restocker/PhoneListSelection.h"
#include "Common/Headers/DeviceId.h"
#include "Machine/devices/service/DeviceProtocol.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/Format.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/TextFitTesting.h"
#include "Common/Headers/WebAddresses.h"

namespace {

using namespace std::chrono_literals;
using D = COrderSuppliesDialog;

class RestockerOnTheMachine : public OrderDialogTest {
protected:
    // Order matters: the machine is installed, both daemons run and the queue exists before the
    // base fixture sets up; an ASSERT failure here skips the test body.
    void SetUp() override {
        InstallReport installed;
        ASSERT_TRUE(CreateInstalledMachine(QRN_DATA_DIR, installed));
        // Setup puts the program and its phone list into the program folder.
        for (const char16_t* file : {u"Restocker.exe", u"PhoneNum.txt"})
            EXPECT_TRUE(InstalledProgram(installed, file)) << Utf16ToUtf8(file);
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
        ASSERT_TRUE(m_spooler.Start(error)) << error;
        bool added = false;
        ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
        // The spooler opens the ports of the queues it has when it starts.
        m_spooler.Stop();
        ASSERT_TRUE(m_spooler.Start(error)) << error;
        OrderDialogTest::SetUp();
    }
    // Undoes SetUp in reverse: the base fixture first, then the spooler, then the device service
    // it was started after.
    void TearDown() override {
        OrderDialogTest::TearDown();
        m_spooler.Stop();
        m_devices.Stop();
    }

    // Opens a new client to the device service on each call; its ASSERT only returns from this
    // helper, so the calling test goes on after a failure.
    static void Printer(PrinterAction action, uint32_t arg = 0) {
        IpcSocketClient devices([] { return ServiceSocketPath(kDeviceServiceName); });
        ASSERT_EQ(RemotePrinterControl(devices, action, arg), ERROR_SUCCESS);
    }
    // The printer's unit code as its device ID reports it.
    static std::string UnitCode() {
        DeviceId id;
        char serial[256] = {};
        // Empty when the queue's device ID does not parse or has no serial number; the first test
        // asserts it is not empty.
        return id.Parse(QueueDeviceId(kQueueName).c_str()) && id.GetSerialNumber(serial, sizeof serial) ? serial : "";
    }
    static std::u16string ComboText(HWND dialog, int index) {
        return Automation::ComboItemText(Automation::FindControl(dialog, D::kPhoneCombo), index);
    }

    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd, {ReceivedBytesSetting()}};
    ServiceDaemon m_spooler{"spoolerd", TheBuildOutputs().spoolerd};
};

TEST_F(RestockerOnTheMachine, ShowsTheRibbonThePrinterReportsAndOrdersForIt) {
    const std::string unit = UnitCode();
    ASSERT_FALSE(unit.empty());
    // Low is set for 12 and 3, empty only for 0, neither for 40; the last two digits of pack are
    // the count padded to two places, so 3 gives 03.
    const struct {
        uint32_t prints;
        UINT bitmap;
        bool low, empty;
        std::u16string pack;
    } cases[] = {
        {40, 139, false, false, u"05,40,01,40"},
        {12, 142, true, false, u"05,40,01,12"},
        {3, 140, true, false, u"05,40,01,03"},
        {0, 146, false, true, u"05,40,01,00"},
    };
    for (const auto& c : cases) {
        // All cases share one test, so each failure is tagged with the prints count it ran with.
        SCOPED_TRACE(c.prints);
        Printer(PrinterAction::ePrintsRemaining, c.prints);
        // Cleared per case so the single-request check sees only this run's request.
        ClearRecordedShellExecuteRequests();
        // A new run per case, so the dialog reads the count set just before.
        HWND dialog = StartProgram();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Automation::ControlText(dialog, D::kRemainingText), FormatW(PackText(706), {c.prints, 40}));
        EXPECT_TRUE(ShowsProgramBitmap(Automation::FindControl(dialog, D::kGauge), c.bitmap));
        EXPECT_EQ(Automation::IsShown(Automation::FindControl(dialog, D::kLowIcon)), c.low);
        EXPECT_EQ(Automation::IsShown(Automation::FindControl(dialog, D::kEmptyIcon)), c.empty);
        ASSERT_TRUE(Automation::ClickControl(dialog, D::kOrderOnlineButton));
        // Recorded requests are read only after the program has ended.
        WaitForEnd();
        const auto requests = RecordedShellExecuteRequests();
        ASSERT_EQ(requests.size(), 1u);
        // ST carries the percent-encoded unit code and CRU the pack, so the 3-print case ends in
        // &CRU=05,40,01,03.
        EXPECT_EQ(requests[0].file, u"http://" + ReadWebHosts().supplies + u"/sna/PrinterSeg.aspx?LC=00000409&ST=" +
                                        PercentEncode(unit) + u"&MD=770&CRU=" + c.pack);
        EXPECT_EQ(requests[0].showCommand, SW_SHOWMINIMIZED);
    }
}

// Item 3 is picked and the dialog is cancelled rather than ordered, yet the next run starts with
// item 3 selected, so the choice is kept without an order.
TEST_F(RestockerOnTheMachine, TheInstalledPhoneListAndTheChoiceAcrossRuns) {
    HWND dialog = StartProgram();
    ASSERT_NE(dialog, nullptr);
    HWND combo = Automation::FindControl(dialog, D::kPhoneCombo);
    // The installed list gives five entries, with the user's own country first.
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(ComboText(dialog, 0), u"1-800-555-0170 (USA)");  // the user's own country
    EXPECT_EQ(ComboText(dialog, 1), u"+49 30 555 0170 (DEU)");
    ExpectTextFits(combo);
    ASSERT_TRUE(SendMessageW(combo, CB_USERPICK, 3, 0));
    ASSERT_TRUE(Automation::ClickControl(dialog, IDCANCEL));
    WaitForEnd();

    dialog = StartProgram();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SendMessageW(Automation::FindControl(dialog, D::kPhoneCombo), CB_GETCURSEL, 0, 0), 3);
    // Closing by the close box also ends the program; waiting lets teardown find it gone.
    ASSERT_TRUE(Automation::PressCloseBox(dialog));
    WaitForEnd();
}

// The stored choice 2 is written before the switch to a standard user; the dialog starts on it,
// the user picks 4 and orders, and the stored value is still 2 afterwards.
TEST_F(RestockerOnTheMachine, AStandardUserSeesThePackAndOrdersButCannotStoreTheChoice) {
    Printer(PrinterAction::ePrintsRemaining, 12);
    WritePhoneListSelection(2);
    SetStandardUser(true);
    HWND dialog = StartProgram();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Automation::ControlText(dialog, D::kRemainingText), FormatW(PackText(706), {12, 40}));
    EXPECT_EQ(SendMessageW(Automation::FindControl(dialog, D::kPhoneCombo), CB_GETCURSEL, 0, 0), 2);
    ASSERT_TRUE(SendMessageW(Automation::FindControl(dialog, D::kPhoneCombo), CB_USERPICK, 4, 0));
    ASSERT_TRUE(Automation::ClickControl(dialog, D::kOrderOnlineButton));
    WaitForEnd();
    // The order still goes out: exactly one request is recorded.
    EXPECT_EQ(RecordedShellExecuteRequests().size(), 1u);
    EXPECT_EQ(ReadPhoneListSelection(), 2);
}

TEST_F(RestockerOnTheMachine, WithThePrinterUnpluggedTheLastReportedPackIsShown) {
    // The language monitor keeps the device ID it read last in the driver
    // data; with the printer gone that is what the program finds.
    Printer(PrinterAction::ePrintsRemaining, 12);
    // Confirms the device ID carries the count before the printer is unplugged.
    ASSERT_NE(QueueDeviceId(kQueueName).find("PUR:12;"), std::string::npos);
    // Read while the printer is still plugged in, for comparison with the URL later.
    const std::string unit = UnitCode();
    Printer(PrinterAction::eUnplug);
    // Set after the unplug, so 30 must not reach the program: both the text and the URL keep 12.
    Printer(PrinterAction::ePrintsRemaining, 30);
    HWND dialog = StartProgram();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Automation::ControlText(dialog, D::kRemainingText), FormatW(PackText(706), {12, 40}));
    ASSERT_TRUE(Automation::ClickControl(dialog, D::kOrderOnlineButton));
    WaitForEnd();
    const auto requests = RecordedShellExecuteRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].file, u"http://" + ReadWebHosts().supplies + u"/sna/PrinterSeg.aspx?LC=00000409&ST=" +
                                    PercentEncode(unit) + u"&MD=770&CRU=05,40,01,12");
}

// Runs the installed program as its own process twice: the first run stores phone 2, the second
// orders, and its user lines are compared in full order.
TEST_F(RestockerOnTheMachine, RestockerExeAsAUserRunsIt) {
    // A German user: the program starts with this process's user and rights.
    SetInstallLanguage(7);
    // With LCID 0x0407 the URL's LC becomes 00000407, and the phone list starts with the DEU entry
    // instead of the USA one.
    SetUserDefaultLCID(0x0407);
    Printer(PrinterAction::ePrintsRemaining, 5);
    const std::u16string program = std::u16string(kProgramFolder) + u"\\Restocker.exe";
    const ProgramRun picked = RunProgramWithUser(program, u"", "phone 2", {}, 60s);
    ASSERT_TRUE(picked.ended) << picked.error;
    // Exit code 0 from the first run, which only stores the choice.
    EXPECT_EQ(picked.exitCode, 0u);
    const ProgramRun run = RunProgramWithUser(program, u"", "order", {}, 60s);
    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 0u);
    const auto say = [](const std::string& what, std::u16string_view text) {
        return "Restocker " + what + ": " + Utf16ToUtf8(text);
    };
    // Expected in order: window and control texts by ID, both warnings (5 prints shows the low one
    // as in the 12 and 3 cases), the five phones, the choice from the previous run, the click and
    // the opened URL.
    const std::vector<std::string> expected = {
        say("window", PackText(745)),
        say("text 1026", PackText(735)),
        say("text 1030", PackText(747)),
        say("text 1022", PackText(738)),
        say("text 1029", PackText(746)),
        say("text 1027", PackText(739)),
        say("text 1005", FormatW(PackText(706), {5, 40})),
        say("text 1028", PackText(779)),
        say("text 2", PackText(741)),
        say("text 1014", PackText(734)),
        "Restocker low warning: shown",
        "Restocker empty warning: hidden",
        "Restocker phone 0: +49 30 555 0170 (DEU)",
        "Restocker phone 1: 1-800-555-0170 (USA)",
        "Restocker phone 2: +34 91 555 0170 (ESP)",
        "Restocker phone 3: +33 1 99 00 01 70 (FRA)",
        "Restocker phone 4: +39 02 555 0170 (ITA)",
        "Restocker phone selected: 2",  // the last run's choice
        say("click 1014", PackText(734)),
        "Restocker opened: http://" + Utf16ToUtf8(ReadWebHosts().supplies) +
            "/sna/PrinterSeg.aspx?LC=00000407&ST=" + Utf16ToUtf8(PercentEncode(UnitCode())) + "&MD=770&CRU=05,40,01,05",
    };
    EXPECT_EQ(run.userLines, expected);
}

// The phone list takes lines of up to 1,023 characters; the program's user
// reads each entry at the length the combo reports, so a long one comes
// through whole.
TEST_F(RestockerOnTheMachine, ALongPhoneEntryIsReadWhole) {
    // 1000 digits stays within the 1,023-character line limit.
    const std::string number(1000, '5');
    const auto list = MapWindowsPath(std::u16string(kProgramFolder) + u"\\PhoneNum.txt");
    ASSERT_TRUE(list.has_value());
    // Rewrites the list as CRLF lines of code;number; the temporary stream flushes and closes at
    // the end of the statement, before the program reads the file.
    std::ofstream(*list, std::ios::binary | std::ios::trunc) << "0409;" << number << "\r\n0407;+49 30 555 0170\r\n";
    const ProgramRun run =
        RunProgramWithUser(std::u16string(kProgramFolder) + u"\\Restocker.exe", u"", "close", {}, 60s);
    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 0u);
    const std::vector<std::string> phones = {"Restocker phone 0: " + number + " (USA)",
                                             "Restocker phone 1: +49 30 555 0170 (DEU)"};
    // Keeps only phone entry lines: rfind at position 0 is a prefix test, and the selected line is
    // dropped.
    std::vector<std::string> said;
    for (const auto& line : run.userLines)
        if (line.rfind("Restocker phone ", 0) == 0 && line.rfind("Restocker phone selected", 0) != 0)
            said.push_back(line);
    EXPECT_EQ(said, phones);
}

}  // namespace
