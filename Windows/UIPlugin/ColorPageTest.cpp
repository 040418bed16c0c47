// The colour-correction page: what it shows for the printer's settings and
// model, and what it stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Machine/devices/printer/SimPrinter.h"
#include "Platform/fs/WinPath.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/WinUser.h"
#include "Windows/UIPlugin/ColorPage.h"
#include "Windows/UIPlugin/UiPluginMachine.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

namespace {

using ColorPages = UiPluginMachine;

// Each case sets the stored CC_INDEX and IMAGE_SIZE, leaving a value as the previous case left it
// when the case has none. It then opens the printer sheet and checks the radios, the combo's
// entries, selection and enabling, and the pictures.
TEST_F(ColorPages, ThePageShowsTheStoredChoice) {
    struct Case {
        std::optional<DWORD> ccIndex;
        std::optional<DWORD> imageSize;
        bool gray;
        LRESULT selection;
        bool choiceEnabled;
        UINT preview;
    };
    // Example: index 3 is greyscale, so the combo selects entry 1 and stays off, with preview
    // 10007, or 10011 when shrunk. Index 2 selects entry 2, the no-correction entry after the two
    // tables.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, 0, true, 10005},  // the model's default table
        {0, 0, false, 0, true, 10005},
        {1, 0, false, 1, true, 10004},
        {2, 0, false, 2, true, 10006},
        {3, 0, true, 1, false, 10007},
        {0, 1, false, 0, true, 10009},
        {3, 1, true, 1, false, 10011},
    };
    auto host = InProcessHost();
    // The default model's two tables, then the no-correction entry.
    const std::vector<std::u16string> entries = {u"Natural color", u"Vivid color", u"No color correction"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "CC_INDEX " << (c.ccIndex ? int(*c.ccIndex) : -1) << " IMAGE_SIZE "
                                        << (c.imageSize ? int(*c.imageSize) : -1));
        if (c.ccIndex) SetDriverNumber(u"CC_INDEX", *c.ccIndex);
        if (c.imageSize) SetDriverNumber(u"IMAGE_SIZE", *c.imageSize);
        RunPrinterSheet(*host, [&](HWND sheet) {
            HWND page = Automation::CurrentSheetPage(sheet);
            EXPECT_EQ(IsDlgButtonChecked(page, ColorPage::kGrayRadio), c.gray ? BST_CHECKED : BST_UNCHECKED);
            EXPECT_EQ(IsDlgButtonChecked(page, ColorPage::kColorRadio), c.gray ? BST_UNCHECKED : BST_CHECKED);
            const bool shrunk = c.imageSize && *c.imageSize;
            EXPECT_EQ(IsDlgButtonChecked(page, ColorPage::kShrinkRadio), shrunk ? BST_CHECKED : BST_UNCHECKED);
            HWND combo = GetDlgItem(page, ColorPage::kTableCombo);
            EXPECT_EQ(Automation::ComboItems(combo), entries);
            EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.selection);
            EXPECT_EQ(Automation::IsEnabled(combo), c.choiceEnabled);
            EXPECT_EQ(Automation::IsEnabled(GetDlgItem(page, ColorPage::kTableLabel)), c.choiceEnabled);
            EXPECT_TRUE(ShowsBitmap(GetDlgItem(page, ColorPage::kPreview), c.preview));
            EXPECT_TRUE(ShowsBitmap(GetDlgItem(page, ColorPage::kPrinterPicture), 10001));
            EXPECT_TRUE(ShowsBitmap(GetDlgItem(page, ColorPage::kPhotoPicture), 10003));
            // Cancelling stores nothing, so each case sees only the values it set.
            Automation::ClickControl(sheet, IDCANCEL);
        });
    }
}

// A sequence of user actions on one sheet, each checked, once the page has handled it, for its
// preview and whether the combo is enabled.
TEST_F(ColorPages, ThePreviewFollowsTheUsersChoice) {
    auto host = InProcessHost();
    RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = Automation::CurrentSheetPage(sheet);
        HWND preview = GetDlgItem(page, ColorPage::kPreview);
        HWND combo = GetDlgItem(page, ColorPage::kTableCombo);
        struct Step {
            std::function<void()> act;
            UINT preview;
            bool choiceEnabled;
        };
        // Trace: entry 1 is the second table (10004); shrink gives 10008; entry 2, no correction,
        // gives 10010; greyscale gives 10011 with the combo off; full page gives 10007; colour
        // again shows entry 2 at full size, 10006.
        const Step steps[] = {
            {[&] { Automation::SelectComboItem(combo, 1); }, 10004, true},
            {[&] { Automation::ClickControl(page, ColorPage::kShrinkRadio); }, 10008, true},
            {[&] { Automation::SelectComboItem(combo, 2); }, 10010, true},
            {[&] { Automation::ClickControl(page, ColorPage::kGrayRadio); }, 10011, false},
            {[&] { Automation::ClickControl(page, ColorPage::kFullPageRadio); }, 10007, false},
            {[&] { Automation::ClickControl(page, ColorPage::kColorRadio); }, 10006, true},
            {[&] { SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                   // Setting the selection by message raises no CBN_SELCHANGE, so the radio click
                   // is what makes the page redraw; no selection previews as the second table,
                   // 10004.
                   Automation::ClickControl(page, ColorPage::kFullPageRadio); }, 10004, true},
        };
        for (size_t i = 0; i < std::size(steps); ++i) {
            steps[i].act();
            Settle(sheet);
            EXPECT_TRUE(ShowsBitmap(preview, steps[i].preview)) << i;
            EXPECT_EQ(Automation::IsEnabled(combo), steps[i].choiceEnabled) << i;
        }
        SavePage(sheet, "printer-colour-page");
        // With nothing selected the first table is stored.
        Automation::ClickControl(sheet, IDOK);
    });
    // OnApply stores position 0 for no selection, so the first table's index and module are
    // stored, and full page as 0.
    EXPECT_EQ(DriverNumber(u"CC_INDEX"), 0u);
    EXPECT_EQ(DriverText(u"CC_FILTER_DATA"), "QRNnatK1.tli");
    EXPECT_EQ(DriverNumber(u"IMAGE_SIZE"), 0u);
}

TEST_F(ColorPages, ThePrinterAsItAnswersOffersBothTablesAndStoresThem) {
    // The device ID the simulated printer sends, out of the box.
    SetDeviceId(Printer::SimPrinter::Create()->DeviceId().c_str());
    auto host = InProcessHost();
    // Each pass selects one of the two tables and applies. The stored index equals the combo
    // position, and the table data names that table's module file with the .tli extension.
    for (LRESULT table : {0, 1}) {
        RunPrinterSheet(*host, [&](HWND sheet) {
            HWND page = Automation::CurrentSheetPage(sheet);
            HWND combo = GetDlgItem(page, ColorPage::kTableCombo);
            EXPECT_EQ(Automation::ComboItems(combo),
                      (std::vector<std::u16string>{u"Natural color", u"Vivid color", u"No color correction"}));
            EXPECT_TRUE(Automation::IsEnabled(combo));
            Automation::SelectComboItem(combo, table);
            Settle(sheet);
            Automation::ClickControl(sheet, IDOK);
        });
        EXPECT_EQ(DriverNumber(u"CC_INDEX"), static_cast<DWORD>(table));
        EXPECT_EQ(DriverText(u"CC_FILTER"), "QRNDynCC.dll");
        EXPECT_EQ(DriverText(u"CC_FILTER_DATA"), table == 0 ? "QRNnatK1.tli" : "QRNvivK1.tli");
    }
}

TEST_F(ColorPages, AThirdTableIsListedChosenAndShownAgain) {
    // The shipped model with a third table, "warm" (after "vivid" in table order).
    std::ifstream in(std::filesystem::path(QRN_DATA_DIR) / "QRN.xml", std::ios::binary);
    std::string model((std::istreambuf_iterator<char>(in)), {});
    auto insertAfter = [&](const std::string& anchor, const std::string& text) {
        const size_t at = model.find(anchor);
        // A fatal assertion inside the lambda returns only from the lambda, and the test goes on
        // with the model unchanged.
        ASSERT_NE(at, std::string::npos) << anchor;
        model.insert(at + anchor.size(), text);
    };
    insertAfter("<lut id=\"vivid\" resourceId=\"911\"/>", "<lut id=\"warm\" resourceId=\"910\"/>");
    insertAfter("<lutmodule lutref=\"vivid\" name=\"QRNvivK1\"/>", "<lutmodule lutref=\"warm\" name=\"QRNwrmK1\"/>");
    // Written to the path the driver reads the model from, replacing the shipped model for this
    // test.
    std::ofstream(*MapWindowsPath(u"C:\\WINDOWS\\system32\\QRN.xml"), std::ios::binary) << model;

    auto host = InProcessHost();
    RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = Automation::CurrentSheetPage(sheet);
        HWND combo = GetDlgItem(page, ColorPage::kTableCombo);
        // Four entries mean ShownTables is 3, so the list is not cut at two tables; the third
        // table's name reads the same as the first's.
        EXPECT_EQ(Automation::ComboItems(combo),
                  (std::vector<std::u16string>{u"Natural color", u"Vivid color", u"Natural color",
                                               u"No color correction"}));
        Automation::SelectComboItem(combo, 2);
        Settle(sheet);
        // A table past the second previews as picture 2, the same as no correction.
        EXPECT_TRUE(ShowsBitmap(GetDlgItem(page, ColorPage::kPreview), 10006));
        Automation::ClickControl(sheet, IDOK);
    });
    // The third table has an index of its own past greyscale.
    EXPECT_EQ(DriverNumber(u"CC_INDEX"), static_cast<DWORD>(eCcMoreTables));
    EXPECT_EQ(DriverText(u"CC_FILTER_DATA"), "QRNwrmK1.tli");
    // The stored index is past greyscale but its table is shown, so the colour radio is checked
    // and PositionOf selects entry 2.
    RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = Automation::CurrentSheetPage(sheet);
        EXPECT_EQ(IsDlgButtonChecked(page, ColorPage::kColorRadio), BST_CHECKED);
        EXPECT_EQ(SendMessageW(GetDlgItem(page, ColorPage::kTableCombo), CB_GETCURSEL, 0, 0), 2);
        // No correction is still the entry after the last table.
        Automation::SelectComboItem(GetDlgItem(page, ColorPage::kTableCombo), 3);
        Settle(sheet);
        Automation::ClickControl(sheet, IDOK);
    });
    // No correction is stored with empty filter and table names.
    EXPECT_EQ(DriverNumber(u"CC_INDEX"), static_cast<DWORD>(eCcNone));
    EXPECT_EQ(DriverText(u"CC_FILTER_DATA"), "");
}

TEST_F(ColorPages, TheTablesAreThoseOfThePrintersHead) {
    // The head named by PHD picks the modules: here the second table's is QRNvivK2, where the
    // earlier tests stored ones ending in K1.
    SetDeviceId("MFG:Varnel;MDL:Photo Printer 770;PHD:H770B;CCP:1;PUR:10;");
    auto host = InProcessHost();
    RunPrinterSheet(*host, [&](HWND sheet) {
        HWND page = Automation::CurrentSheetPage(sheet);
        Automation::SelectComboItem(GetDlgItem(page, ColorPage::kTableCombo), 1);
        Settle(sheet);
        Automation::ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(DriverNumber(u"CC_INDEX"), 1u);
    EXPECT_EQ(DriverText(u"CC_FILTER"), "QRNDynCC.dll");
    EXPECT_EQ(DriverText(u"CC_FILTER_DATA"), "QRNvivK2.tli");
}

// Without a model to list the tables of, the choice can't be made or stored.
TEST_F(ColorPages, WithoutTheModelsTablesTheChoiceIsOff) {
    // Each ID makes ColorChoiceList::Build answer false, so the page drops its list.
    const char* deviceIds[] = {
        "MDL:Photo Printer 770;",                                 // no maker: not a device ID that parses
        "MFG:Varnel;MDL:Photo Printer 770;PHD:K9;",               // a head the model lacks
        "MFG:Someone;MDL:Else;PHD:H770A;",                           // a printer the model files don't know
    };
    auto host = InProcessHost();
    for (const char* id : deviceIds) {
        SCOPED_TRACE(id);
        SetDeviceId(id);
        RunPrinterSheet(*host, [&](HWND sheet) {
            HWND page = Automation::CurrentSheetPage(sheet);
            HWND combo = GetDlgItem(page, ColorPage::kTableCombo);
            // The combo holds no entries and is off.
            EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
            EXPECT_FALSE(Automation::IsEnabled(combo));
            // The radio buttons and the preview still work.
            Automation::ClickControl(page, ColorPage::kGrayRadio);
            Settle(sheet);
            EXPECT_TRUE(ShowsBitmap(GetDlgItem(page, ColorPage::kPreview), 10007));
            Automation::ClickControl(sheet, IDOK);
        });
        // OnApply returns early without a list, so neither value is stored.
        EXPECT_FALSE(DriverNumber(u"CC_INDEX").has_value());
        EXPECT_FALSE(DriverNumber(u"IMAGE_SIZE").has_value());
    }
}

// Churns the page's pictures, leaves by another tab and cancels. The second run must end with as
// many GDI objects as the first, so bitmaps the page sets do not pile up across sheets.
TEST_F(ColorPages, AShownPageHoldsNoPictureAfterItsSheet) {
    auto host = InProcessHost();
    auto churn = [&](HWND sheet) {
        HWND page = Automation::CurrentSheetPage(sheet);
        for (int i = 0; i < 5; ++i) {
            Automation::ClickControl(page, i % 2 ? ColorPage::kShrinkRadio : ColorPage::kFullPageRadio);
            // Positions 0, 1, 2, 0, 1, with the picture size alternating, so each change loads a
            // new preview.
            Automation::SelectComboItem(GetDlgItem(page, ColorPage::kTableCombo), i % 3);
            Settle(sheet);
        }
        ShowTab(sheet, kPrinterStatusTab);
        Automation::ClickControl(sheet, IDCANCEL);
    };
    RunPrinterSheet(*host, churn);
    // The first run sets the baseline, so objects made once per process are not counted.
    const size_t settled = GdiObjectCount();
    RunPrinterSheet(*host, churn);
    EXPECT_EQ(GdiObjectCount(), settled);
}

}  // namespace
