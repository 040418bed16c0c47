// The status and supplies page: the pack's state, the links, the switch and
// the buttons.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Platform/gdi/Gdi.h"
#include "Platform/shell/HtmlHelp.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/sync/Thread.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/MouseApi.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/WinUser.h"
#include "Windows/UIPlugin/StatusPage.h"
#include "Windows/UIPlugin/TestPagePrinterTesting.h"
#include "Windows/UIPlugin/UiPluginMachine.h"
#include "Common/Headers/WebAddresses.h"

namespace {

using StatusPages = UiPluginMachine;

std::u16string LinkAddress(HWND page, int link) {
    const auto* address = static_cast<const WCHAR*>(GetPropW(GetDlgItem(page, link), kPropWeblink));
    return address ? std::u16string(address) : std::u16string(u"<none>");
}

// The warning icons' own colours: the low one's yellow, the empty one's red.
constexpr COLORREF kLowYellow = RGB(255, 200, 0);
constexpr COLORREF kEmptyRed = RGB(200, 30, 30);

// How many pixels of `color` the page shows where its control `id` stands.
int PixelsAtControl(HWND page, int id, COLORREF color) {
    RECT box{};
    GetWindowRect(GetDlgItem(page, id), &box);
    // Mapping the screen rectangle's two corners into the page's client coordinates places the box
    // on the same pixels in the render of the page.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&box), 2);
    HBITMAP shot = Automation::Render(page);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) count += GetPixel(dc, x, y) == color;
    // The DC's original object is selected back before the DC and the render are freed.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    return count;
}

TEST_F(StatusPages, ThePacksStateAsTextGaugeAndWarning) {
    struct Case {
        const char* deviceId;
        std::u16string unit;
        std::u16string remaining;
        UINT gauge;
        bool low;
        bool empty;
        std::u16string pack;  // the order address's CRU value
    };
    // Each case appends a pack code (CCP), a count (PUR) and a serial (SER) to this shared start
    // of the device id.
    const char* base = "MFG:Varnel;MDL:Photo Printer 770;PHD:H770A;";
    // The cases show that the low warning does not depend on the count alone: 15 of 40 is low, 15
    // of 20 is not, and 5 of 10 is low. CCP 1, 2 and 3 give capacities of 40, 10 and 20.
    const Case cases[] = {
        {"CCP:1;PUR:40;SER:A1B2C3;", u"A1B2C3", u"40 of 40", 139, false, false, u"05,40,01,40"},
        {"CCP:1;PUR:15;SER:A1B2C3;", u"A1B2C3", u"15 of 40", 142, true, false, u"05,40,01,15"},
        {"CCP:3;PUR:15;SER:A1B2C3;", u"A1B2C3", u"15 of 20", 145, false, false, u"05,20,01,15"},
        {"CCP:2;PUR:5;SER:A1B2C3;", u"A1B2C3", u"5 of 10", 143, true, false, u"05,10,01,5"},
        {"CCP:1;PUR:0;SER:A1B2C3;", u"A1B2C3", u"0 of 40", 146, false, true, u"05,40,01,0"},
        // A pack code the printer doesn't define: no capacity, and the short pack data.
        {"CCP:7;PUR:30;SER:A1B2C3;", u"A1B2C3", u"30 of 0", 146, false, false, u"05"},
        // 99 is a count the printer can't make: none left on the page, 99 in the address.
        {"CCP:1;PUR:99;SER:A1B2C3;", u"A1B2C3", u"0 of 40", 146, false, true, u"05,40,01,99"},
        // A unit code of 17 characters does not fit and reads as empty.
        {"CCP:1;PUR:20;SER:ABCDEFGHIJKLMNOPQ;", u"", u"20 of 40", 143, false, false, u"05,40,01,20"},
    };
    // One in-process host serves every case, but each case opens a new sheet, so the page reads
    // the device id that was just stored.
    auto host = InProcessHost();
    // The expected addresses are built from the same configured hosts that the page reads, so the
    // test holds whatever those hosts are.
    const WebHosts hosts = ReadWebHosts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceId);
        // The id must be stored before the sheet opens, because the page reads it when it is
        // shown.
        SetDeviceId((std::string(base) + c.deviceId).c_str());
        RunPrinterSheet(*host, [&](HWND sheet) {
            HWND page = ShowTab(sheet, kPrinterStatusTab);
            EXPECT_EQ(Automation::ControlText(page, StatusPage::kUnitCodeText), u"Unit code: " + c.unit);
            EXPECT_EQ(Automation::ControlText(page, StatusPage::kRemainingText), u"Prints remaining: " + c.remaining);
            EXPECT_TRUE(ShowsBitmap(GetDlgItem(page, StatusPage::kGauge), c.gauge));
            EXPECT_EQ(Automation::IsShown(GetDlgItem(page, StatusPage::kLowIcon)), c.low);
            EXPECT_EQ(Automation::IsShown(GetDlgItem(page, StatusPage::kEmptyIcon)), c.empty);
            // Whichever warning shows is drawn; the other leaves no trace.
            EXPECT_EQ(PixelsAtControl(page, StatusPage::kLowIcon, kLowYellow) > 100, c.low);
            EXPECT_EQ(PixelsAtControl(page, StatusPage::kEmptyIcon, kEmptyRed) > 100, c.empty);
            // The serial goes into ST only when the unit code is shown, so the 17-character case
            // expects both to be empty.
            const std::string serial = c.unit.empty() ? "" : "A1B2C3";
            EXPECT_EQ(LinkAddress(page, StatusPage::kSuppliesLink),
                      u"http://" + hosts.supplies + u"/sna/PrinterSeg.aspx?LC=0x00000409&ST=" +
                          std::u16string(serial.begin(), serial.end()) + u"&MD=770&CRU=" + c.pack);
            EXPECT_EQ(LinkAddress(page, StatusPage::kSupportLink), u"http://" + hosts.support);
            // Cancelling ends the sheet, which lets RunPrinterSheet join the sheet's thread before
            // the next case begins.
            Automation::ClickControl(sheet, IDCANCEL);
        });
    }
}

TEST_F(StatusPages, WithoutADeviceIdThePackShowsEmpty) {
    // A string with none of a device id's fields leaves the pack without a code, count or serial.
    SetDeviceId("nothing a printer says");
    auto host = InProcessHost();
    RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = ShowTab(sheet, kPrinterStatusTab);
        EXPECT_EQ(Automation::ControlText(page, StatusPage::kUnitCodeText), u"Unit code: ");
        EXPECT_EQ(Automation::ControlText(page, StatusPage::kRemainingText), u"Prints remaining: 0 of 0");
        EXPECT_TRUE(ShowsBitmap(GetDlgItem(page, StatusPage::kGauge), 146));
        EXPECT_TRUE(Automation::IsShown(GetDlgItem(page, StatusPage::kEmptyIcon)));
        const std::u16string order = LinkAddress(page, StatusPage::kSuppliesLink);
        // Without a serial or a pack code, ST is empty and CRU holds only the short "05".
        EXPECT_NE(order.find(u"&ST=&MD=770&CRU=05"), std::u16string::npos);
        // The last seven characters are exactly "&CRU=05", so nothing follows the short pack data.
        EXPECT_EQ(order.substr(order.size() - 7), u"&CRU=05");
        Automation::ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(StatusPages, TheStateIsReadAgainEveryFiveSeconds) {
    auto host = InProcessHost();
    RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = ShowTab(sheet, kPrinterStatusTab);
        // The fixture's device id (CCP:1, PUR:37) gives 37 of 40.
        EXPECT_EQ(Automation::ControlText(page, StatusPage::kRemainingText), u"Prints remaining: 37 of 40");
        const std::u16string order = LinkAddress(page, StatusPage::kSuppliesLink);
        // The new id is stored while the page is open; the page shows it only after its next read.
        SetDeviceId("MFG:Varnel;MDL:Photo Printer 770;PHD:H770A;CCP:1;PUR:4;SER:A1B2C3;");
        // On the manual clock 4999 ms is one millisecond short of the period, so the text must
        // still be the old one.
        m_clock.Advance(4999);
        Settle(sheet);
        EXPECT_EQ(Automation::ControlText(page, StatusPage::kRemainingText), u"Prints remaining: 37 of 40");
        // The 5000th millisecond triggers the read: the page shows 4 of 40, the gauge changes and
        // the low warning appears.
        m_clock.Advance(1);
        Settle(sheet);
        EXPECT_EQ(Automation::ControlText(page, StatusPage::kRemainingText), u"Prints remaining: 4 of 40");
        EXPECT_TRUE(ShowsBitmap(GetDlgItem(page, StatusPage::kGauge), 140));
        EXPECT_TRUE(Automation::IsShown(GetDlgItem(page, StatusPage::kLowIcon)));
        EXPECT_GT(PixelsAtControl(page, StatusPage::kLowIcon, kLowYellow), 100);
        // The addresses stay as they were built.
        EXPECT_EQ(LinkAddress(page, StatusPage::kSuppliesLink), order);
        // The switch follows what another program stored.
        SetDriverNumber(u"SHOW_STATUS", 0);
        // Just after the value changes the switch still shows checked; it follows only at the next
        // five-second read.
        EXPECT_EQ(IsDlgButtonChecked(page, StatusPage::kShowStatusCheck), BST_CHECKED);
        m_clock.Advance(5000);
        Settle(sheet);
        EXPECT_EQ(IsDlgButtonChecked(page, StatusPage::kShowStatusCheck), BST_UNCHECKED);
        SavePage(sheet, "printer-status-page-low");
        Automation::ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(StatusPages, TheLinksOpenTheirAddressesOnTheConfiguredHostsOnly) {
    auto host = InProcessHost();
    RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = ShowTab(sheet, kPrinterStatusTab);
        SavePage(sheet, "printer-status-page");
        HWND supplies = GetDlgItem(page, StatusPage::kSuppliesLink);
        const std::u16string order = LinkAddress(page, StatusPage::kSuppliesLink);
        // The supplies link is clicked through its window and the support link through its id on
        // the page, so both routes to WM_COMMAND are exercised.
        ASSERT_TRUE(Automation::Click(supplies));
        Settle(sheet);
        ASSERT_TRUE(Automation::ClickControl(page, StatusPage::kSupportLink));
        Settle(sheet);
        // SetUp clears the recorded requests, so only this test's two clicks are counted.
        auto requests = RecordedShellExecuteRequests();
        ASSERT_EQ(requests.size(), 2u);
        // The owner is the page, because LinkParentProc passes the window that received
        // WM_COMMAND.
        EXPECT_EQ(requests[0].owner, page);
        EXPECT_EQ(requests[0].verb, u"open");
        EXPECT_EQ(requests[0].file, order);
        EXPECT_EQ(requests[0].showCommand, SW_SHOWNORMAL);
        EXPECT_TRUE(requests[0].opened);
        EXPECT_EQ(requests[1].file, LinkAddress(page, StatusPage::kSupportLink));

        // An address that is not on a configured host is never opened.
        static WCHAR planted[] = u"http://evil.example/sna/PrinterSeg.aspx";
        // The array is static, so it stays valid while the property holds its pointer.
        SetPropW(supplies, kPropWeblink, planted);
        Automation::Click(supplies);
        Settle(sheet);
        // The count stays at two: MayOpen refuses the address and the click is still swallowed.
        EXPECT_EQ(RecordedShellExecuteRequests().size(), 2u);

        // The pointer over a link shows the hand, and the link keeps the mouse until it leaves.
        const DWORD thread = GetWindowThreadProcessId(page, nullptr);
        ASSERT_TRUE(Automation::MoveMouseOnto(supplies));
        Settle(sheet);
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
        EXPECT_EQ(CaptureOfThread(thread), supplies);
        // Moving off sends a captured WM_MOUSEMOVE outside the link's rectangle, and LinkProc
        // releases capture in response.
        ASSERT_TRUE(Automation::MoveMouseOff(supplies));
        Settle(sheet);
        EXPECT_EQ(CaptureOfThread(thread), nullptr);

        // Links are drawn blue and underlined.
        LOGFONTW lf{};
        // The font is asked of the link now, after it has been set to the underline font.
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(supplies, WM_GETFONT, 0, 0)), sizeof lf, &lf);
        EXPECT_TRUE(lf.lfUnderline);
        // RGB(0, 0, 192) is the colour that LinkParentProc sets for link text.
        EXPECT_GT(PixelsAtControl(page, StatusPage::kSuppliesLink, RGB(0, 0, 192)), 20);
        Automation::ClickControl(sheet, IDCANCEL);
    });
}

TEST_F(StatusPages, TheSwitchHelpAndTestPageButtons) {
    std::atomic<int> printed{0};
    std::u16string printedOn;
    DWORD printThread = 0;
    // The replacement counts its calls and records the printer name and the thread it ran on;
    // TearDown puts the test print program's page back.
    SetTestPagePrinter([&](const WCHAR* name) {
        printedOn = name;
        printThread = GetCurrentThreadId();
        ++printed;
        return 1;
    });
    auto host = InProcessHost();
    RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = ShowTab(sheet, kPrinterStatusTab);
        // Absent, the switch is on.
        EXPECT_EQ(IsDlgButtonChecked(page, StatusPage::kShowStatusCheck), BST_CHECKED);
        Automation::ClickControl(page, StatusPage::kShowStatusCheck);
        Settle(sheet);
        // The first click stores 0 under SHOW_STATUS and the second stores 1, so the value follows
        // the switch both ways.
        EXPECT_EQ(DriverNumber(u"SHOW_STATUS"), 0u);
        Automation::ClickControl(page, StatusPage::kShowStatusCheck);
        Settle(sheet);
        EXPECT_EQ(DriverNumber(u"SHOW_STATUS"), 1u);

        Automation::ClickControl(page, StatusPage::kHelpButton);
        Settle(sheet);
        const auto help = RecordedHtmlHelpRequests();
        ASSERT_EQ(help.size(), 1u);
        EXPECT_EQ(help[0].caller, page);
        EXPECT_EQ(help[0].command, HH_DISPLAY_TOC);
        EXPECT_TRUE(help[0].opened);
        // The help file asked for is the language pack's help, which SetUp installs.
        EXPECT_NE(help[0].file.find(u"QRNH_Enu.chm"), std::u16string::npos);

        Automation::ClickControl(page, StatusPage::kTestPageButton);
        Settle(sheet);
        EXPECT_EQ(printed, 1);
        EXPECT_EQ(printedOn, kPrinter);
        EXPECT_EQ(printThread, GetWindowThreadProcessId(page, nullptr));  // on the sheet's own thread
        // OK rather than Cancel ends this sheet.
        Automation::ClickControl(sheet, IDOK);
    });
}

}  // namespace

namespace {

// Each sheet has its own plug-in object, so two sheets of one printer keep
// their own pages.
TEST_F(StatusPages, TwoSheetsOfOnePrinterEachRefreshTheirOwnPage) {
    // Each InProcessHost call makes its own OemUiPlugin, so the two sheets share a printer but not
    // a plug-in object.
    auto first = InProcessHost();
    auto second = InProcessHost();
    const std::u16string title = std::u16string(kPrinter) + u" Properties";
    // PrinterProperties blocks until its sheet closes, so each sheet runs on a thread of its own.
    std::thread one([&] { first->PrinterProperties(nullptr, kPrinter); });
    // The first sheet is found before the second starts, so `a` is the first sheet.
    HWND a = Automation::WaitForTopWindow(title);
    ASSERT_NE(a, nullptr);
    std::thread two([&] { second->PrinterProperties(nullptr, kPrinter); });
    // The newest window of the title is the second sheet once it is there.
    HWND b = a;
    // The search for a second window of the same title gives up after 60 seconds, and the
    // assertion below then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (b == a && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        b = Automation::FindTopWindow(title);
    }
    ASSERT_NE(b, a);
    Settle(b);
    HWND pageA = ShowTab(a, kPrinterStatusTab);
    HWND pageB = ShowTab(b, kPrinterStatusTab);
    // A single device id change, followed by one 5000 ms step, must refresh both pages.
    SetDeviceId("MFG:Varnel;MDL:Photo Printer 770;PHD:H770A;CCP:2;PUR:9;SER:A1B2C3;");
    m_clock.Advance(5000);
    Settle(a);
    Settle(b);
    EXPECT_EQ(Automation::ControlText(pageA, StatusPage::kRemainingText), u"Prints remaining: 9 of 10");
    EXPECT_EQ(Automation::ControlText(pageB, StatusPage::kRemainingText), u"Prints remaining: 9 of 10");
    // Each page is bound to a different PropertyPage object.
    EXPECT_NE(PropertyPage::FromWindow(pageA), PropertyPage::FromWindow(pageB));
    Automation::ClickControl(a, IDCANCEL);
    Automation::ClickControl(b, IDCANCEL);
    // Both sheets are cancelled before the joins, since each thread returns only when its sheet
    // closes.
    one.join();
    two.join();
}

}  // namespace
