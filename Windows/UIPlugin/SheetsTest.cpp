// The UI plug-in as a user meets it: the printing preferences and the
// printer's properties, with QRNUI.dll loaded by the driver's UI core.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Apps/QRNTPA/testpage/TestPageLayout.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/WinUser.h"
#include "Windows/UIPlugin/ColorPage.h"
#include "Windows/UIPlugin/StatusPage.h"
#include "Windows/UIPlugin/UiPluginMachine.h"

namespace {

using Sheets = UiPluginMachine;

// The colour table list of a colour page; every test reads and sets its selection through this
// control.
HWND Combo(HWND page) { return Automation::FindControl(page, ColorPage::kTableCombo); }

// Clicks a control and then waits for the page to settle, so that the checks after it see what the
// page did with the click; a failed click prints the control's id.
void Click(HWND page, int control) {
    EXPECT_TRUE(Automation::ClickControl(page, control)) << control;
    UiPluginMachine::Settle(page);
}

// OK and Cancel end the sheet: there is nothing to wait for after them.
void End(HWND sheet, int button) { EXPECT_TRUE(Automation::ClickControl(sheet, button)); }

// Runs the preferences from an empty DEVMODE, picks table entry 1 and the shrink option and ends
// with OK. It checks the returned private block, then hands that DEVMODE to a second sheet to see
// the choices shown again and replaced by greyscale and full page.
TEST_F(Sheets, TheDocumentSheetPutsTheColourAndPictureChoicesIntoTheDocumentsDevmode) {
    auto host = LoadedHost();
    ASSERT_NE(host, nullptr);
    const auto result = RunDocumentSheet(*host, {}, [&](HWND sheet) {
        HWND page = ShowTab(sheet, kDocumentColorTab);
        ASSERT_NE(page, nullptr);
        // The model's default table is the first one: colour, entry 0.
        EXPECT_EQ(IsDlgButtonChecked(page, ColorPage::kColorRadio), BST_CHECKED);
        EXPECT_EQ(SendMessageW(Combo(page), CB_GETCURSEL, 0, 0), 0);
        ASSERT_TRUE(Automation::SelectComboItem(Combo(page), 1));
        Settle(sheet);
        Click(page, ColorPage::kShrinkRadio);
        // A change on the plug-in's page enables the sheet's Apply button, which shows the sheet
        // took note of the page's change.
        EXPECT_TRUE(Automation::IsEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
        SavePage(sheet, "document-colour-page");
        End(sheet, IDOK);
    });
    // A result of 1 means the sheet ended with OK; Cancel gives 0, as CancelChangesNothing checks.
    ASSERT_EQ(result.result, 1);
    const PrivateDevmode block = BlockOf(result.devmode);
    EXPECT_EQ(block.dwSignature, kOemSignature);
    // Combo entry 1 stores index 1 with the dynamic filter library and a table name as its data;
    // the shrink option stores image size 1.
    EXPECT_EQ(block.dwCcIndex, 1u);
    EXPECT_STREQ(block.szCcFilter, "QRNDynCC.dll");
    EXPECT_STREQ(block.szCcFilterData, "QRNvivK1.tli");  // the table of the printer's head K1
    EXPECT_EQ(block.dwImageSize, 1u);
    // A document's choice is the document's: the printer keeps its own.
    EXPECT_FALSE(DriverNumber(u"CC_INDEX").has_value());
    EXPECT_FALSE(DriverNumber(u"IMAGE_SIZE").has_value());

    // The document comes back to the sheet with its choice, greyscale goes in.
    const auto again = RunDocumentSheet(*host, result.devmode, [&](HWND sheet) {
        HWND page = ShowTab(sheet, kDocumentColorTab);
        EXPECT_EQ(IsDlgButtonChecked(page, ColorPage::kShrinkRadio), BST_CHECKED);
        EXPECT_EQ(SendMessageW(Combo(page), CB_GETCURSEL, 0, 0), 1);
        Click(page, ColorPage::kGrayRadio);
        Click(page, ColorPage::kFullPageRadio);
        End(sheet, IDOK);
    });
    ASSERT_EQ(again.result, 1);
    const PrivateDevmode gray = BlockOf(again.devmode);
    // Greyscale stores index 3 and its own table, whatever the combo held before, and full page
    // stores image size 0.
    EXPECT_EQ(gray.dwCcIndex, 3u);
    EXPECT_STREQ(gray.szCcFilter, "QRNDynCC.dll");
    EXPECT_STREQ(gray.szCcFilterData, "QRNgray.tli");
    EXPECT_EQ(gray.dwImageSize, 0u);
}

// On the printer sheet the colour page is the first page shown, and nothing reaches the driver
// data before OK.
TEST_F(Sheets, ThePrinterSheetPutsTheChoicesIntoTheDriverData) {
    auto host = LoadedHost();
    ASSERT_NE(host, nullptr);
    const INT_PTR result = RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = Automation::CurrentSheetPage(sheet);
        EXPECT_EQ(page, Automation::SheetPage(sheet, kPrinterColorTab));
        Click(page, ColorPage::kShrinkRadio);
        ASSERT_TRUE(Automation::SelectComboItem(Combo(page), 2));  // no correction
        Settle(sheet);
        // Moving to the other page stores nothing yet.
        ShowTab(sheet, kPrinterStatusTab);
        EXPECT_FALSE(DriverNumber(u"CC_INDEX").has_value());
        End(sheet, IDOK);
    });
    EXPECT_EQ(result, 1);
    // Entry 2 stores index 2 with both filter texts present but empty, not absent.
    EXPECT_EQ(DriverNumber(u"CC_INDEX"), 2u);
    EXPECT_EQ(DriverText(u"CC_FILTER"), "");
    EXPECT_EQ(DriverText(u"CC_FILTER_DATA"), "");
    EXPECT_EQ(DriverNumber(u"IMAGE_SIZE"), 1u);

    // New documents take the printer's choices as their defaults.
    const PrivateDevmode defaults = BlockOf(host->DefaultDevmode(kPrinter));
    // The host's default DEVMODE is built from the driver data just stored, so it shows index 2
    // and image size 1.
    EXPECT_EQ(defaults.dwCcIndex, 2u);
    EXPECT_EQ(defaults.dwImageSize, 1u);
    EXPECT_STREQ(defaults.szCcFilterData, "");

    // The second run checks that the stored entry is shown, then stores entry 0 with Apply before
    // cancelling.
    RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = Automation::CurrentSheetPage(sheet);
        EXPECT_EQ(SendMessageW(Combo(page), CB_GETCURSEL, 0, 0), 2);
        ASSERT_TRUE(Automation::SelectComboItem(Combo(page), 0));
        Settle(sheet);
        Click(sheet, ID_APPLY_NOW);
        // Applied is stored; a Cancel after it takes nothing back.
        EXPECT_EQ(DriverNumber(u"CC_INDEX"), 0u);
        End(sheet, IDCANCEL);
    });
    EXPECT_EQ(DriverNumber(u"CC_INDEX"), 0u);
    // Entry 0 brings a filter library and a table name back into the driver data, replacing the
    // empty texts of entry 2.
    EXPECT_EQ(DriverText(u"CC_FILTER"), "QRNDynCC.dll");
    EXPECT_EQ(DriverText(u"CC_FILTER_DATA"), "QRNnatK1.tli");
}

// Stores a printer index of 1, then changes choices in both sheets and cancels. Leaving the
// document page applies only to the sheet's working copy, so the DEVMODE returned on Cancel equals
// the one given, byte for byte.
TEST_F(Sheets, CancelChangesNothing) {
    auto host = LoadedHost();
    ASSERT_NE(host, nullptr);
    SetDriverNumber(u"CC_INDEX", 1);
    const std::vector<uint8_t> before = host->DefaultDevmode(kPrinter);
    const auto document = RunDocumentSheet(*host, before, [&](HWND sheet) {
        HWND page = ShowTab(sheet, kDocumentColorTab);
        Click(page, ColorPage::kGrayRadio);
        Click(page, ColorPage::kShrinkRadio);
        ShowTab(sheet, kDocumentStatusTab);  // the page is left: the working copy has the change
        ShowTab(sheet, kDocumentColorTab);
        ShowTab(sheet, kDocumentStatusTab);
        End(sheet, IDCANCEL);
    });
    EXPECT_EQ(document.result, 0);
    EXPECT_EQ(document.devmode, before);

    const INT_PTR printer = RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = Automation::CurrentSheetPage(sheet);
        Click(page, ColorPage::kGrayRadio);
        Click(page, ColorPage::kShrinkRadio);
        ShowTab(sheet, kPrinterStatusTab);
        // Escape ends the sheet as Cancel does; on the printer sheet, leaving the colour page
        // stored nothing before it.
        Automation::PressKey(sheet, VK_ESCAPE);
    });
    EXPECT_EQ(printer, 0);
    // The value set before the sheet stays, and no other value is written, not even as empty.
    EXPECT_EQ(DriverNumber(u"CC_INDEX"), 1u);
    EXPECT_FALSE(DriverText(u"CC_FILTER").has_value());
    EXPECT_FALSE(DriverNumber(u"IMAGE_SIZE").has_value());
}

// Checks the order of calls the driver makes into the plug-in, the flags of the driver's own items
// and the callbacks the plug-in's pages received.
TEST_F(Sheets, TheDriverCallsThePlugInInThePlatformsOrderAndShowsWhatItLeftShown) {
    auto host = LoadedHost();
    ASSERT_NE(host, nullptr);
    RunDocumentSheet(*host, {}, [&](HWND sheet) {
        HWND layout = Automation::CurrentSheetPage(sheet);
        SavePage(sheet, "document-driver-page");
        // Orientation, copies, paper size and print quality stay; the rest is the plug-in's.
        size_t lines = 0;
        // Counts every child window of the driver's own page, whether it is shown or not.
        for (HWND c = GetWindow(layout, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++lines;
        EXPECT_EQ(lines, 4u);
        ShowTab(sheet, kDocumentColorTab);
        ShowTab(sheet, kDocumentStatusTab);
        End(sheet, IDCANCEL);
    });
    // The sheet is opened once and closed once; the set-result call comes between init and
    // destroy.
    const std::vector<std::string> calls = {
        "PublishDriverInterface", "GetInfo(signature)", "GetInfo(version)", "DevMode(size)", "DevMode(default)",
        "CommonUIProp(document)", "DocumentPropertySheets(init)", "DocumentPropertySheets(set-result)",
        "DocumentPropertySheets(destroy)"};
    EXPECT_EQ(host->Calls(), calls);
    const SheetRecord sheet = host->LastSheet();
    EXPECT_EQ(sheet.result, 0);
    EXPECT_EQ(sheet.initInfoResult, 0u);
    EXPECT_GT(sheet.initResult, 0);
    ASSERT_EQ(sheet.pluginItems.size(), 2u);
    EXPECT_EQ(sheet.pluginItems[0].Sel, 0);  // the colour page carries the document's choice
    for (const DriverItem& item : sheet.driverItems) {
        const bool hidden = item.dmPubId == DMPUB_DEFSOURCE || item.dmPubId == DMPUB_COLOR ||
                            item.dmPubId == DMPUB_ICMMETHOD || item.dmPubId == DMPUB_ICMINTENT ||
                            item.dmPubId == DMPUB_MEDIATYPE || item.dmPubId == DMPUB_NUP ||
                            item.dmPubId == DMPUB_PAGEORDER;
        // The listed items must carry all of these flag bits, and every other item must lack at
        // least one of them.
        EXPECT_EQ((item.flags & 0x1A2) == 0x1A2, hidden) << int(item.dmPubId);
    }
    // The plug-in's pages were told when they were shown and left; nothing
    // was applied.
    ASSERT_EQ(sheet.callbacks.size(), 3u);
    // Block 0 is the colour page and block 1 the status page; the status page is shown last and
    // never left before Cancel, so it gets no KILLACTIVE. SheetCallback returns OPTIF_CHANGED for
    // both reasons.
    const std::pair<size_t, WORD> expected[] = {{0, CPSUICB_REASON_SETACTIVE},
                                                {0, CPSUICB_REASON_KILLACTIVE},
                                                {1, CPSUICB_REASON_SETACTIVE}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sheet.callbacks[i].block, expected[i].first);
        EXPECT_EQ(sheet.callbacks[i].reason, expected[i].second);
        EXPECT_EQ(sheet.callbacks[i].action, CPSUICB_ACTION_OPTIF_CHANGED);
    }
    // Empty because only APPLYNOW makes SheetCallback send CPSFUNC_SET_RESULT, and nothing was
    // applied.
    EXPECT_TRUE(sheet.setResults.empty());
}

// A standard user's sheet still ends with OK, yet none of the choices reaches the printer's driver
// data.
TEST_F(Sheets, AStandardUserSeesThePrinterButItsChoiceIsNotStored) {
    auto host = LoadedHost();
    ASSERT_NE(host, nullptr);
    SetStandardUser(true);
    const INT_PTR result = RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = Automation::CurrentSheetPage(sheet);
        Click(page, ColorPage::kGrayRadio);
        Click(page, ColorPage::kShrinkRadio);
        End(sheet, IDOK);
    });
    // Reset right after the sheet and before the checks, so the tests that follow don't run as a
    // standard user.
    SetStandardUser(false);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(DriverNumber(u"CC_INDEX").has_value());
    EXPECT_FALSE(DriverText(u"CC_FILTER_DATA").has_value());
    EXPECT_FALSE(DriverNumber(u"IMAGE_SIZE").has_value());
}

}  // namespace

namespace {

// An application's DEVMODE: the public part it sets and a private block of its own.
std::vector<uint8_t> ApplicationDevmode(const PrivateDevmode* block, size_t blockBytes, WORD claimedExtra) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    // claimedExtra is written as given, apart from blockBytes, so the header can promise more
    // private bytes than the buffer holds.
    dm.dmDriverExtra = claimedExtra;
    dm.dmFields = DM_ORIENTATION | DM_COPIES;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmCopies = 3;
    std::vector<uint8_t> bytes(sizeof dm + blockBytes);
    std::memcpy(bytes.data(), &dm, sizeof dm);
    // A null block leaves the private bytes zero.
    if (block) std::memcpy(bytes.data() + sizeof dm, block, blockBytes);
    return bytes;
}

// Checks the driver's merge of an application's DEVMODE: its public fields and a valid private
// block are taken, while a block that names another filter library or carries another signature
// leaves the defaults.
TEST_F(Sheets, TheDriverMergesAnApplicationsDevmodeOverTheDefaults) {
    auto host = LoadedHost();
    ASSERT_NE(host, nullptr);
    const PrivateDevmode defaults = BlockOf(host->DefaultDevmode(kPrinter));
    EXPECT_EQ(defaults.dwCcIndex, 0u);
    EXPECT_STREQ(defaults.szCcFilterData, "");  // the printer has stored no table name yet

    PrivateDevmode chosen{};
    SetOemDevmodeHeader(&chosen);
    chosen.dwCcIndex = 1;
    std::strcpy(chosen.szCcFilter, "QRNDynCC.dll");
    std::strcpy(chosen.szCcFilterData, "QRNvivK1.tli");
    chosen.dwImageSize = 1;
    const auto merged = host->MergedDevmode(kPrinter, ApplicationDevmode(&chosen, sizeof chosen, sizeof chosen));
    const auto& dm = *reinterpret_cast<const DEVMODEW*>(merged.data());
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.dmCopies, 3);
    // The device name comes from the printer, because the application's DEVMODE leaves it zeroed.
    EXPECT_EQ(std::u16string(dm.dmDeviceName), kPrinter);
    const PrivateDevmode taken = BlockOf(merged);
    EXPECT_EQ(taken.dwCcIndex, 1u);
    EXPECT_STREQ(taken.szCcFilterData, "QRNvivK1.tli");
    EXPECT_EQ(taken.dwImageSize, 1u);
    EXPECT_EQ(host->Calls().back(), "DevMode(merge)");

    // Blocks that would load another library, or are another plug-in's, leave the defaults.
    PrivateDevmode foreign = chosen;
    std::strcpy(foreign.szCcFilter, "evil.dll");
    PrivateDevmode other = chosen;
    other.dwSignature = 0x1234;
    for (const PrivateDevmode& block : {foreign, other}) {
        const PrivateDevmode kept =
            BlockOf(host->MergedDevmode(kPrinter, ApplicationDevmode(&block, sizeof block, sizeof block)));
        EXPECT_EQ(kept.dwCcIndex, defaults.dwCcIndex);
        EXPECT_STREQ(kept.szCcFilter, defaults.szCcFilter);
        // Even when the block is refused, the merged DEVMODE carries a private block with the
        // plug-in's signature.
        EXPECT_EQ(kept.dwSignature, kOemSignature);
    }
    // A DEVMODE that claims more private bytes than it has is not read at all.
    const auto truncated = host->MergedDevmode(kPrinter, ApplicationDevmode(&chosen, 100, sizeof chosen));
    // Portrait shows that the whole DEVMODE, public part included, was passed over, not just its
    // private block.
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(truncated.data())->dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(BlockOf(truncated).dwCcIndex, defaults.dwCcIndex);

    // The preferences of the merged document start from its choice.
    RunDocumentSheet(*host, merged, [&](HWND sheet) {
        HWND page = ShowTab(sheet, kDocumentColorTab);
        EXPECT_EQ(SendMessageW(Combo(page), CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(IsDlgButtonChecked(page, ColorPage::kShrinkRadio), BST_CHECKED);
        End(sheet, IDCANCEL);
    });
}

}  // namespace

namespace {

// The test page button on the printer's status page spools exactly one document, named as the test
// page layout names it.
TEST_F(Sheets, TheTestPageButtonPrintsTheTestPageOnThePrinter) {
    auto host = LoadedHost();
    ASSERT_NE(host, nullptr);
    RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = ShowTab(sheet, kPrinterStatusTab);
        Click(page, StatusPage::kTestPageButton);
        End(sheet, IDOK);
    });
    const auto documents = SpooledDocuments();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0], TestPageLayout::kDocumentName);
}

}  // namespace
