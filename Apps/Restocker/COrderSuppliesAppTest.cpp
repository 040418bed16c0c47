// The supplies ordering program's start against a spooler of this process:
// which printer it takes, what it reads from the printer's device ID, and
// the dialog and order address it shows for it.
#include "Apps/Restocker/COrderSuppliesApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "Apps/Restocker/OrderDialogTesting.h"
#include "Apps/Restocker/PhoneList.h"
#include "Apps/Restocker/QueryPrinterSupplies.h"
#include "Common/Headers/InstallPaths.h"
#include "Common/Headers/LocalizedHelp.h"
#include "Common/Headers/PrinterData.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/base/Format.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/shell/HtmlHelp.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Common/Headers/WebAddresses.h"

namespace {

using D = COrderSuppliesDialog;

// The model's device ID prefix that each queue below starts with; the cases append their own keys
// after it. A queue whose ID names another maker and model, or has no ID, is not taken by
// QueryPrinterSupplies.
constexpr char kModel[] = "MFG:Varnel;MDL:Photo Printer 770;CMD:QRN;CLS:PRINTER;VER:1.02;PHD:K1;";

// Copies a data file to wherever MapWindowsPath places the given Windows path, creating its
// folders first and overwriting any earlier copy. An ASSERT in this void helper returns only from
// Install, so the calling set-up goes on.
void Install(const std::filesystem::path& from, std::u16string_view windowsPath) {
    const auto to = MapWindowsPath(windowsPath);
    ASSERT_TRUE(to.has_value());
    std::filesystem::create_directories(to->parent_path());
    std::filesystem::copy_file(from, *to, std::filesystem::copy_options::overwrite_existing);
}

// Runs the program against a spooler service owned by the fixture and reached through an
// in-process transport, with the definition files and the phone list installed before each test
// starts the program.
class SuppliesProgram : public OrderDialogTest {
protected:
    void SetUp() override {
        OrderDialogTest::SetUp();
        // The locale set here is the one the expected order addresses carry as LC=00000407, and it
        // is why the phone list's DEU entry comes first.
        SetUserDefaultLCID(0x0407);
        // The server refers to m_service, which is declared before m_server and so is destroyed
        // after it.
        m_server = std::make_unique<SpoolerServer>(m_service);
        SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(*m_server));
        const std::filesystem::path data = QRN_DATA_DIR;
        Install(data / "QRN.xml", u"C:\\WINDOWS\\system32\\QRN.xml");
        Install(data / "QRNIDs.xml", u"C:\\WINDOWS\\system32\\QRNIDs.xml");
        // The phone list goes where PhoneList reads it through InstalledFilePath; a test that
        // removes this file gets an empty combo.
        Install(data / "PhoneNum.txt", InstalledFilePath(kPhoneListFileName));
    }
    void TearDown() override {
        OrderDialogTest::TearDown();
        // Cleared after the base tear-down so nothing later reaches the server, which is destroyed
        // with the fixture.
        SetSpoolerTransport(nullptr);
    }

    // A local printer; with a device ID when one is given.
    static void AddQueue(std::u16string name, std::optional<std::string> deviceId) {
        // The strings are locals because PRINTER_INFO_2W takes non-const pointers, and they must
        // outlive the AddPrinterW call.
        std::u16string port = u"USB001", driver = u"Varnel Photo Printer 770";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        // The handle is closed at once: only the queue's existence and its stored device ID matter
        // to the tests.
        HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(printer, nullptr);
        ClosePrinter(printer);
        // With no device ID the queue exists but has no ID, which QueryPrinterSupplies rejects as
        // in the next-but-one test.
        if (deviceId) {
            ASSERT_EQ(PrinterData(name.c_str()).SetDeviceId(deviceId->c_str()), 0);
        }
    }
    static std::u16string Address(std::u16string_view query) {
        // The expected full order address: the configured supplies host, the fixed page, then the
        // query under test.
        return u"http://" + ReadWebHosts().supplies + u"/sna/PrinterSeg.aspx?" + std::u16string(query);
    }
    // Presses the order button and answers the address the browser got.
    std::u16string OrderOnline(HWND dialog) {
        // Clicking the button ends the dialog, so the test waits for the end before reading the
        // shell requests. Any count other than one returns a marker such as "<0 requests>", which
        // can match no address, so the comparison fails and shows the count.
        EXPECT_TRUE(Automation::ClickControl(dialog, D::kOrderOnlineButton));
        WaitForEnd();
        const auto requests = RecordedShellExecuteRequests();
        return requests.size() == 1 ? requests[0].file : u"<" + FormatW(u"%d", {requests.size()}) + u" requests>";
    }

    SpoolerService m_service;
    std::unique_ptr<SpoolerServer> m_server;
};

TEST_F(SuppliesProgram, WhatThePrinterReports) {
    const std::string longSerial(254, 'S');
    // A description long enough to push the pack's values past 450 characters.
    const std::string longDescription = "DES:" + std::string(460, 'd') + ";";
    // Each case gives the keys after kModel and the expected unit code, remaining text and count,
    // and capacity text and count. In these cases CCP 1, 2 and 3 give 40, 10 and 20, while 9 gives
    // "00" and 0. Counts under ten get two digits, so PUR:7 reads "07". PUR:-1 reads as 65535, a
    // missing SER leaves the unit empty, and a printer without CCP or PUR is still found with "00"
    // and 0.
    const struct {
        std::string deviceId;
        std::string unit, remainingText;
        uint16_t remaining;
        std::string capacityText;
        uint16_t capacity;
    } cases[] = {
        {"CCP:1;PUR:7;SER:12AB34C;", "12AB34C", "07", 7, "40", 40},
        {"SER:ABC;", "ABC", "00", 0, "00", 0},  // found all the same
        {"CCP:3;PUR:120;", "", "120", 120, "20", 20},
        {"CCP:2;PUR:-1;SER:X;", "X", "65535", 65535, "10", 10},
        {"CCP:9;PUR:30;SER:X;", "X", "30", 30, "00", 0},
        {"CCP:1;PUR:5;SER:" + longSerial + ";", longSerial, "05", 5, "40", 40},
        {"CCP:1;PUR:5;SER:" + longSerial + "T;", "", "05", 5, "40", 40},  // 255 characters: too long
        {longDescription + "CCP:3;PUR:9;SER:LATE7;", "LATE7", "09", 9, "20", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceId.substr(0, 40));
        // Each case adds its own queue named by its index, e.g. "Varnel 3" for the fourth, because
        // earlier queues stay in the spooler.
        const std::u16string name = u"Varnel " + FormatW(u"%d", {static_cast<int>(&c - cases)});
        AddQueue(name, kModel + c.deviceId);
        // The outputs start as "?" and 1, so an output the query leaves unwritten shows up as a
        // mismatch.
        std::string unit = "?", remainingText = "?", capacityText = "?";
        uint16_t remaining = 1, capacity = 1;
        ASSERT_TRUE(QueryPrinterSupplies(name.c_str(), unit, remainingText, remaining, capacityText, capacity));
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(remainingText, c.remainingText);
        EXPECT_EQ(remaining, c.remaining);
        EXPECT_EQ(capacityText, c.capacityText);
        EXPECT_EQ(capacity, c.capacity);
    }
}

TEST_F(SuppliesProgram, APrinterOfAnotherModelOrWithoutAnIdIsNotOurs) {
    AddQueue(u"Office Laser", std::string("MFG:Other;MDL:Laser 5;CCP:1;PUR:7;SER:Q;"));
    AddQueue(u"No Id", std::nullopt);
    for (const char16_t* name : {u"Office Laser", u"No Id", u"No Such Printer"}) {
        std::string unit = "?", remainingText = "?", capacityText = "?";
        uint16_t remaining = 1, capacity = 1;
        EXPECT_FALSE(QueryPrinterSupplies(name, unit, remainingText, remaining, capacityText, capacity));
        EXPECT_EQ(unit + remainingText + capacityText, "???");
        EXPECT_EQ(remaining + capacity, 2);
    }
}

// Only the first queue of the model in spooler order is read. "Office Laser" is passed over, and
// Varnel A's PUR:7 with CCP:1 gives 7 of 40 with the low icon and serial 12AB34C in ST. Varnel B
// is never read.
TEST_F(SuppliesProgram, TheFirstPrinterOfTheModelIsTheOneShown) {
    AddQueue(u"Office Laser", std::string("MFG:Other;MDL:Laser 5;"));
    AddQueue(u"Varnel A", kModel + std::string("CCP:1;PUR:7;SER:12AB34C;"));
    AddQueue(u"Varnel B", kModel + std::string("CCP:3;PUR:19;SER:ZZZ;"));
    HWND dialog = StartProgram();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Automation::ControlText(dialog, D::kRemainingText), FormatW(PackText(706), {7, 40}));
    EXPECT_TRUE(ShowsProgramBitmap(Automation::FindControl(dialog, D::kGauge), 141));
    EXPECT_TRUE(Automation::IsShown(Automation::FindControl(dialog, D::kLowIcon)));
    // The installed phone list, the user's own country first.
    HWND combo = Automation::FindControl(dialog, D::kPhoneCombo);
    // The installed phone list has five entries.
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Automation::ComboItemText(combo, 0), u"+49 30 555 0170 (DEU)");
    EXPECT_EQ(OrderOnline(dialog), Address(u"LC=00000407&ST=12AB34C&MD=770&CRU=05,40,01,07"));
}

TEST_F(SuppliesProgram, WithoutAPrinterOfTheModelTheDialogStillOpens) {
    // With no printer of the model the counts stay 0 of 0, the gauge keeps picture 146 and neither
    // icon shows. The address gets an empty ST and CRU=05 alone.
    AddQueue(u"Office Laser", std::string("MFG:Other;MDL:Laser 5;CCP:1;PUR:7;SER:Q;"));
    HWND dialog = StartProgram();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Automation::ControlText(dialog, D::kRemainingText), FormatW(PackText(706), {0, 0}));
    EXPECT_TRUE(ShowsProgramBitmap(Automation::FindControl(dialog, D::kGauge), 146));
    EXPECT_FALSE(Automation::IsShown(Automation::FindControl(dialog, D::kLowIcon)));
    EXPECT_FALSE(Automation::IsShown(Automation::FindControl(dialog, D::kEmptyIcon)));
    EXPECT_EQ(OrderOnline(dialog), Address(u"LC=00000407&ST=&MD=770&CRU=05"));
}

TEST_F(SuppliesProgram, WithoutASpoolerOrAPhoneListTheDialogStillOpens) {
    // Spooler calls and the phone list read both fail here. InitInstance absorbs each failure, so
    // the dialog still opens with an empty combo and 0 of 0.
    SetSpoolerTransport(nullptr);  // the machine's spooler does not run
    std::filesystem::remove(*MapWindowsPath(InstalledFilePath(kPhoneListFileName)));
    HWND dialog = StartProgram();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SendMessageW(Automation::FindControl(dialog, D::kPhoneCombo), CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Automation::ControlText(dialog, D::kRemainingText), FormatW(PackText(706), {0, 0}));
    EXPECT_EQ(OrderOnline(dialog), Address(u"LC=00000407&ST=&MD=770&CRU=05"));
}

TEST_F(SuppliesProgram, TheHelpCommandOpensTheDialogsTopicInTheUsersLanguage) {
    // A file is written at the localized help path before the program starts, so the recorded
    // request can report it opened.
    const std::u16string helpFile = LocalizedHelpFilePath();
    {
        const auto mapped = MapWindowsPath(helpFile);
        ASSERT_TRUE(mapped.has_value());
        std::filesystem::create_directories(mapped->parent_path());
        std::ofstream(*mapped) << "help";
    }
    HWND dialog = StartProgram();
    ASSERT_NE(dialog, nullptr);
    HWND combo = Automation::FindControl(dialog, D::kPhoneCombo);
    const struct {
        const char* how;
        std::function<void()> ask;
    } cases[] = {
        {"F1 in the phone list", [&] { Automation::PressKey(combo, VK_F1); }},
        {"F1 on the dialog", [&] { Automation::PressKey(dialog, VK_F1); }},
        {"the help command", [&] { PostMessageW(dialog, WM_COMMAND, ID_HELP, 0); }},
    };
    // Each of the three ways must make exactly one HtmlHelp call: from the dialog window, for the
    // localized file, with HH_HELP_CONTEXT and the topic of the dialog's template,
    // HID_BASE_RESOURCE + 133.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ClearRecordedHtmlHelpRequests();
        c.ask();
        // Lets the dialog's thread handle the key or the posted command before the recording is
        // read.
        EXPECT_TRUE(Automation::WaitForIdle(dialog));
        const auto requests = RecordedHtmlHelpRequests();
        EXPECT_EQ(requests.size(), 1u);
        if (requests.size() != 1) continue;  // the dialog is still closed below
        EXPECT_EQ(requests[0].caller, dialog);
        EXPECT_EQ(requests[0].file, helpFile);
        EXPECT_EQ(requests[0].command, HH_HELP_CONTEXT);
        EXPECT_EQ(requests[0].data, HID_BASE_RESOURCE + 133);
        EXPECT_TRUE(requests[0].opened);
    }
    // The dialog stays open.
    EXPECT_TRUE(IsWindowVisible(dialog));
    // The order button then ends the dialog, and the address it opens shows the program still
    // built one with no printer.
    EXPECT_EQ(OrderOnline(dialog), Address(u"LC=00000407&ST=&MD=770&CRU=05"));
}

}  // namespace
