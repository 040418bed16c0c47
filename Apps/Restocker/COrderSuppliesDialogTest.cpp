// The order dialog as a user meets it: its texts in each language, the
// pack's gauge and warnings, the phone list and its remembered choice, and
// the web order button.
#include "Apps/Restocker/COrderSuppliesDialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Apps/Restocker/OrderDialogTesting.h"
#include "Apps/Restocker/PhoneListSelection.h"
#include "Platform/base/Format.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/TextFitTesting.h"
#include "Platform/ui/WinUser.h"
#include "Common/Headers/WebAddresses.h"

namespace {

using D = COrderSuppliesDialog;

// Three entries in display order; the tests compare the combo's items to them index by index.
const std::vector<std::u16string> kEntries = {u"+49 30 555 0170 (DEU)", u"1-800-555-0170 (USA)",
                                              u"+33 1 99 00 01 70 (FRA)"};

std::u16string OrderAddress() {
    // A well-formed address on the configured supplies host, so MayOpenOrderAddress lets it
    // through.
    return u"http://" + ReadWebHosts().supplies + u"/sna/PrinterSeg.aspx?LC=00000409&ST=A1&MD=770&CRU=05,40,01,33";
}

// Reads the control's current font. A control without a set font gives a zeroed LOGFONTW with
// weight 0, so the bold checks fail for it.
LOGFONTW FontOf(HWND control) {
    LOGFONTW font{};
    auto handle = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (handle) GetObjectW(handle, sizeof font, &font);
    return font;
}

LRESULT Selection(HWND dialog) { return SendMessageW(Automation::FindControl(dialog, D::kPhoneCombo), CB_GETCURSEL, 0, 0); }

using OrderDialog = OrderDialogTest;

TEST_F(OrderDialog, SpeaksEachLanguageWithEveryTextInsideItsControl) {
    const struct {
        int control;
        UINT text;
    } texts[] = {{D::kSoldOnlyHeading, 735}, {D::kOnlineHeading, 747}, {D::kOnlineText, 738},
                 {D::kPhoneHeading, 746},    {D::kPhoneText, 739},      {IDCANCEL, 741},
                 {D::kOrderOnlineButton, 734}, {D::kOthersText, 779}};
    std::u16string english;
    // For each language pack the title and every run-time text come from the pack, are non-empty
    // and fit their controls. The fonts must follow MakeFonts: bold for the heading and the count,
    // bold and underlined for the two ordering headings, normal for the online text.
    for (const auto& language : kPackLanguages) {
        SCOPED_TRACE(language.name);
        SetInstallLanguage(language.number);
        HWND dialog = Open(kEntries, 33, 40, OrderAddress());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Automation::Text(dialog), PackText(745));
        for (const auto& t : texts) {
            EXPECT_FALSE(PackText(t.text).empty()) << t.text;
            EXPECT_EQ(Automation::ControlText(dialog, t.control), PackText(t.text)) << t.control;
        }
        EXPECT_EQ(Automation::ControlText(dialog, D::kRemainingText), FormatW(PackText(706), {33, 40}));
        // The English heading is kept from language 9 so the other languages can be checked to
        // differ from it.
        if (language.number == 9) english = PackText(735);
        else EXPECT_NE(PackText(735), english);  // a translation, not the English text

        for (int bold : {D::kSoldOnlyHeading, D::kRemainingText}) {
            EXPECT_EQ(FontOf(Automation::FindControl(dialog, bold)).lfWeight, FW_BOLD) << bold;
            EXPECT_FALSE(FontOf(Automation::FindControl(dialog, bold)).lfUnderline) << bold;
        }
        for (int heading : {D::kOnlineHeading, D::kPhoneHeading}) {
            EXPECT_EQ(FontOf(Automation::FindControl(dialog, heading)).lfWeight, FW_BOLD) << heading;
            EXPECT_TRUE(FontOf(Automation::FindControl(dialog, heading)).lfUnderline) << heading;
        }
        EXPECT_LT(FontOf(Automation::FindControl(dialog, D::kOnlineText)).lfWeight, FW_BOLD);

        // Every text, and each phone entry beside the list's button.
        EXPECT_GT(ExpectTextsFit(dialog), 9);
        const std::filesystem::path folder = QRN_PAGES_DIR;
        std::filesystem::create_directories(folder);
        // One PNG per language name is saved under QRN_PAGES_DIR.
        EXPECT_TRUE(Automation::SaveToPng(dialog, folder / (std::string("order-") + language.name + ".png")));
        ASSERT_TRUE(Automation::ClickControl(dialog, IDCANCEL));
        WaitForEnd();
    }
}

TEST_F(OrderDialog, TheGaugeAndWarningsFollowTheRibbonRule) {
    // Each row gives the counts passed to the dialog, the expected gauge bitmap and which icon
    // shows. A capacity of 0 keeps the template's picture whatever the count, and any count above
    // the capacity, such as 120 of 40 or 65535 of 10, shows picture 139, the full pack.
    const struct {
        uint16_t remaining, capacity;
        UINT bitmap;
        bool low, empty;
    } cases[] = {
        {0, 0, 146, false, false},     // no printer: the template's picture, no warning
        {30, 0, 146, false, false},
        {0, 40, 146, false, true},
        {12, 20, 144, false, false},
        {12, 40, 142, true, false},
        {40, 40, 139, false, false},
        {1, 40, 140, true, false},
        {15, 40, 142, true, false},
        {16, 40, 143, false, false},
        {5, 10, 143, true, false},
        {15, 20, 145, false, false},
        {120, 40, 139, false, false},   // more than the pack holds: a full pack
        {65535, 10, 139, false, false},  // what a count of -1 reads as
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.remaining << " of " << c.capacity);
        HWND dialog = Open(kEntries, c.remaining, c.capacity, OrderAddress());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(ShowsProgramBitmap(Automation::FindControl(dialog, D::kGauge), c.bitmap));
        EXPECT_EQ(Automation::IsShown(Automation::FindControl(dialog, D::kLowIcon)), c.low);
        EXPECT_EQ(Automation::IsShown(Automation::FindControl(dialog, D::kEmptyIcon)), c.empty);
        EXPECT_EQ(Automation::ControlText(dialog, D::kRemainingText),
                  FormatW(PackText(706), {unsigned{c.remaining}, unsigned{c.capacity}}));
        // Painting again shows the same.
        HBITMAP picture = Automation::Render(dialog);
        ASSERT_NE(picture, nullptr);
        DeleteObject(picture);
        // The picture is read once the dialog's thread has stopped drawing it.
        ASSERT_TRUE(Automation::WaitForIdle(dialog));
        EXPECT_TRUE(ShowsProgramBitmap(Automation::FindControl(dialog, D::kGauge), c.bitmap));
        ASSERT_TRUE(Automation::ClickControl(dialog, IDCANCEL));
        WaitForEnd();
    }
}

// Nothing is stored at first, and entry 0 shows. A user pick of 2 is stored at once, and the next
// run restores it. The up key moves to 1, and cancelling stores 1.
TEST_F(OrderDialog, ThePhoneChoiceIsRememberedAcrossRuns) {
    HWND dialog = Open(kEntries, 33, 40, OrderAddress());
    ASSERT_NE(dialog, nullptr);
    HWND combo = Automation::FindControl(dialog, D::kPhoneCombo);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Automation::ComboItemText(combo, i), kEntries[i]);
    EXPECT_EQ(Selection(dialog), 0);  // nothing stored yet reads as the first
    // Picking an entry stores it at once.
    ASSERT_TRUE(SendMessageW(combo, CB_USERPICK, 2, 0));
    EXPECT_EQ(ReadPhoneListSelection(), 2);
    ASSERT_TRUE(Automation::PressCloseBox(dialog));
    WaitForEnd();

    dialog = Open(kEntries, 33, 40, OrderAddress());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Selection(dialog), 2);
    combo = Automation::FindControl(dialog, D::kPhoneCombo);
    ASSERT_TRUE(Automation::PressKey(combo, VK_UP));
    ASSERT_TRUE(Automation::ClickControl(dialog, IDCANCEL));
    WaitForEnd();
    EXPECT_EQ(ReadPhoneListSelection(), 1);  // stored as it closed
}

TEST_F(OrderDialog, ClosingWithoutAChoiceRestoresNone) {
    // A stored index beyond the list selects nothing; closing then stores -1,
    // which the next start restores as no selection.
    WritePhoneListSelection(7);
    HWND dialog = Open(kEntries, 33, 40, OrderAddress());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Selection(dialog), CB_ERR);
    ASSERT_TRUE(Automation::ClickControl(dialog, IDCANCEL));
    WaitForEnd();
    // The stored -1 reads back here as 65535, and the next start still selects nothing.
    EXPECT_EQ(ReadPhoneListSelection(), 65535);
    dialog = Open(kEntries, 33, 40, OrderAddress());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Selection(dialog), CB_ERR);
    ASSERT_TRUE(Automation::ClickControl(dialog, IDCANCEL));
    WaitForEnd();
}

// As a standard user the stored choice stays at 1 after picking 0 and ordering, yet the browser
// request is still made.
TEST_F(OrderDialog, AStandardUserCanOrderButTheChoiceIsNotStored) {
    WritePhoneListSelection(1);
    SetStandardUser(true);
    HWND dialog = Open(kEntries, 33, 40, OrderAddress());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Selection(dialog), 1);
    ASSERT_TRUE(SendMessageW(Automation::FindControl(dialog, D::kPhoneCombo), CB_USERPICK, 0, 0));
    ASSERT_TRUE(Automation::ClickControl(dialog, D::kOrderOnlineButton));
    WaitForEnd();
    EXPECT_EQ(ReadPhoneListSelection(), 1);
    ASSERT_EQ(RecordedShellExecuteRequests().size(), 1u);
}

// The browser gets no owner window, the open verb, the address unchanged, no parameters or folder,
// and a minimised window. The entry picked, 1, is stored as the dialog closes.
TEST_F(OrderDialog, TheOrderButtonOpensTheAddressMinimisedAndCloses) {
    HWND dialog = Open(kEntries, 33, 40, OrderAddress());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(SendMessageW(Automation::FindControl(dialog, D::kPhoneCombo), CB_USERPICK, 1, 0));
    ASSERT_TRUE(Automation::ClickControl(dialog, D::kOrderOnlineButton));
    WaitForEnd();
    const auto requests = RecordedShellExecuteRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].owner, nullptr);
    EXPECT_EQ(requests[0].verb, u"open");
    EXPECT_EQ(requests[0].file, OrderAddress());
    EXPECT_EQ(requests[0].parameters, u"");
    EXPECT_EQ(requests[0].directory, u"");
    EXPECT_EQ(requests[0].showCommand, SW_SHOWMINIMIZED);
    EXPECT_TRUE(requests[0].opened);
    EXPECT_EQ(ReadPhoneListSelection(), 1);
}

TEST_F(OrderDialog, AnAddressOffTheSuppliesHostIsNeverOpened) {
    // Three addresses are refused: another host, a local program path, and a host that only starts
    // with the supplies host's name. Each click still ends the dialog, and no shell request is
    // recorded.
    const std::u16string addresses[] = {u"http://evil.example/sna/PrinterSeg.aspx?LC=1",
                                        u"C:\\WINDOWS\\system32\\calc.exe",
                                        u"http://" + ReadWebHosts().supplies + u".evil.example/"};
    for (const auto& address : addresses) {
        HWND dialog = Open(kEntries, 33, 40, address);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(Automation::ClickControl(dialog, D::kOrderOnlineButton));
        WaitForEnd();  // closes as when the browser fails
        EXPECT_TRUE(RecordedShellExecuteRequests().empty()) << Utf16ToUtf8(address);
    }
}

TEST_F(OrderDialog, WithoutAnAddressTheOrderButtonDoesNothing) {
    // With no entries and an empty address, the click is ignored. The dialog stays open and makes
    // no request, so the test cancels it to end.
    HWND dialog = Open({}, 0, 0, u"");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SendMessageW(Automation::FindControl(dialog, D::kPhoneCombo), CB_GETCOUNT, 0, 0), 0);
    ASSERT_TRUE(Automation::ClickControl(dialog, D::kOrderOnlineButton));
    ASSERT_TRUE(Automation::WaitForIdle(dialog));
    EXPECT_FALSE(m_ended);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(RecordedShellExecuteRequests().empty());
    ASSERT_TRUE(Automation::ClickControl(dialog, IDCANCEL));
    WaitForEnd();
}

}  // namespace
