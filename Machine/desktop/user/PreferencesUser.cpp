// The printing preferences' user, at the document sheet on the desktop.
#include "Machine/desktop/user/PreferencesUser.h"

#include "Machine/desktop/user/UserPlan.h"
#include "Platform/base/Utf.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/UiTypes.h"
#include "Windows/UIPlugin/ColorPage.h"

namespace {

// Titles are matched by their end, so the printer's name may come before this, blank included.
constexpr std::u16string_view kSheetTitle = u" Printing Preferences";
// The colour page follows the driver's own page on the document sheet.
constexpr int kColourTab = 1;

// `table` is the entry's index in the colour page's table list; `shrink` chooses the shrink button
// over full page.
struct Plan {
    int table = 0;
    bool shrink = false;
};

// A choice is handled by the sheet's thread: the user looks once it has.
Desktop::Window Settled(DesktopUser& user, uint64_t sheet) {
    // Waits for the sheet's thread to be idle, then looks, so the look holds the choice's effects.
    user.Check(Desktop::WaitForIdle(sheet), "the printing preferences to settle");
    return user.Look(sheet);
}

void PickTable(DesktopUser& user, uint64_t sheet, int entry) {
    user.Check(Desktop::Choose(sheet, ColorPage::kTableCombo, entry), "table entry " + std::to_string(entry));
}

// The chosen table is picked last, after the pictures of the others, so the sheet is left on it
// when the size is set and OK pressed.
void Run(DesktopUser& user, const Plan& plan) {
    const auto found = user.WaitForWindow(
        [](const Desktop::Window& window) { return window.title.ends_with(kSheetTitle); }, IDOK,
        "the printing preferences");
    const uint64_t sheet = found.handle;
    Settled(user, sheet);
    user.Check(Desktop::Choose(sheet, IDC_SHEET_TABS, kColourTab), "the colour page's tab");
    Desktop::Window shown = Settled(user, sheet);
    const Desktop::Control* combo = shown.Find(ColorPage::kTableCombo);
    if (!combo || !combo->shown) user.GiveUp("the colour page");
    const std::vector<std::u16string> tables = combo->items;
    for (size_t i = 0; i < tables.size(); ++i) user.Say("table " + std::to_string(i), tables[i]);
    // With no tables listed, every plan gives up here.
    if (static_cast<size_t>(plan.table) >= tables.size()) user.GiveUp("table entry " + std::to_string(plan.table));
    // A picture with each other table shown, then the chosen one.
    for (int entry = 0; entry < static_cast<int>(tables.size()); ++entry) {
        if (entry == plan.table) continue;
        PickTable(user, sheet, entry);
        Settled(user, sheet);
        user.Picture(sheet, "colour-page-table-" + std::to_string(entry));
    }
    PickTable(user, sheet, plan.table);
    shown = Settled(user, sheet);
    combo = shown.Find(ColorPage::kTableCombo);
    // True only with exactly one entry selected and in range; otherwise "none" is said and the run
    // goes on.
    const bool picked = combo && combo->selected.size() == 1 && combo->selected[0] >= 0 &&
                        static_cast<size_t>(combo->selected[0]) < combo->items.size();
    user.Say("picked table", picked ? combo->items[static_cast<size_t>(combo->selected[0])] : u"none");
    user.Check(Desktop::Click(sheet, plan.shrink ? ColorPage::kShrinkRadio : ColorPage::kFullPageRadio),
               "the picture size buttons");
    Settled(user, sheet);
    user.Say("picked size", plan.shrink ? u"shrink" : u"full page");
    user.Picture(sheet, "colour-page-chosen");
    user.Press(sheet, IDOK);
}

}  // namespace

UserAction ReadPreferencesUser(std::string_view words, std::string& error) {
    const auto parts = PlanWords(words);
    // parts[2] is read below only when `table` is set, which needs three words.
    const auto table = parts.size() == 3 && parts[0] == "table" ? PlanNumber(parts[1]) : std::nullopt;
    if (!table || (parts[2] != "full" && parts[2] != "shrink")) {
        error = "printphoto takes \"table <n> full|shrink\"";
        return {};
    }
    return [plan = Plan{*table, parts[2] == "shrink"}](DesktopUser& user) { Run(user, plan); };
}
