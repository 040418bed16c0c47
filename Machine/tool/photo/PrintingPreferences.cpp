// The document sheet with a simulated user at its colour page.
#include "Machine/tool/photo/PrintingPreferences.h"

#include <cstdlib>
#include <sstream>
#include <thread>

#include "Machine/uihost/DriverUiHost.h"
#include "Platform/base/Utf.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/UserScript.h"
#include "Platform/ui/WinUser.h"
#include "Windows/UIPlugin/ColorPage.h"

namespace {

using namespace std::chrono_literals;

// The colour page follows the driver's own page on the document sheet.
constexpr int kColourTab = 1;

struct Plan {
    int table = 0;
    bool shrink = false;
};

bool ParsePlan(const char* text, Plan& plan) {
    std::istringstream in(text ? text : "");
    std::string word, size;
    if (!(in >> word >> plan.table >> size) || word != "table" || plan.table < 0) return false;
    if (size != "full" && size != "shrink") return false;
    plan.shrink = size == "shrink";
    return in.eof() || (in >> std::ws).eof();
}

// Posted clicks are handled by the sheet's thread: wait until it has.
void Settle(HWND window) { Automation::WaitForIdle(window); }

void ChooseOnColourPage(UserScript& user, HWND sheet, const Plan& plan) {
    if (!Automation::ClickSheetTab(sheet, kColourTab)) user.GiveUp("the colour page's tab");
    Settle(sheet);
    HWND page = Automation::CurrentSheetPage(sheet);
    HWND combo = page ? Automation::FindControl(page, ColorPage::kTableCombo) : nullptr;
    if (!combo) user.GiveUp("the colour page");
    const auto tables = Automation::ComboItems(combo);
    const auto count = static_cast<LRESULT>(tables.size());
    for (size_t i = 0; i < tables.size(); ++i) user.Say("table " + std::to_string(i), tables[i]);
    if (plan.table >= count) user.GiveUp("table entry " + std::to_string(plan.table));
    // A picture with each other table shown, then the chosen one.
    for (int entry = 0; entry < static_cast<int>(count); ++entry) {
        if (entry == plan.table) continue;
        if (!Automation::SelectComboItem(combo, entry)) user.GiveUp("table entry " + std::to_string(entry));
        Settle(sheet);
        user.Picture(sheet, "colour-page-table-" + std::to_string(entry));
    }
    if (!Automation::SelectComboItem(combo, plan.table)) user.GiveUp("table entry " + std::to_string(plan.table));
    Settle(sheet);
    user.Say("picked table",
             Automation::ComboItemText(combo, static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0))));
    if (!Automation::ClickControl(page, plan.shrink ? ColorPage::kShrinkRadio : ColorPage::kFullPageRadio))
        user.GiveUp("the picture size buttons");
    Settle(sheet);
    user.Say("picked size", plan.shrink ? u"shrink" : u"full page");
    user.Picture(sheet, "colour-page-chosen");
    user.Press(sheet, IDOK);
}

}  // namespace

std::vector<uint8_t> ChoosePreferences(const std::u16string& queue, const std::vector<uint8_t>& document,
                                       std::string& error) {
    Plan plan;
    if (!ParsePlan(std::getenv("QRN_SIMULATED_USER"), plan)) {
        error = "QRN_SIMULATED_USER must say \"table <n> full|shrink\"";
        return {};
    }
    HRESULT loadError = 0;
    auto host = DriverUiHost::Load(u"QRNUI.dll", &loadError);
    if (!host) {
        error = "the driver cannot load QRNUI.dll (error " + std::to_string(static_cast<uint32_t>(loadError)) + ")";
        return {};
    }
    DriverUiHost::DocumentResult result;
    std::thread sheetThread([&] { result = host->DocumentProperties(nullptr, queue, document); });
    {
        UserScript user("printphoto");
        HWND sheet = user.WaitForDialog(queue + u" Printing Preferences", IDOK, "the printing preferences");
        Settle(sheet);
        ChooseOnColourPage(user, sheet, plan);
    }
    sheetThread.join();
    if (result.result != 1) {
        error = "the printing preferences were not accepted";
        return {};
    }
    return result.devmode;
}
