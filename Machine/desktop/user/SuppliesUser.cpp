// The supplies ordering program's user, at its order dialog on the desktop.
#include "Machine/desktop/user/SuppliesUser.h"

#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Common/Headers/StResourceString.h"
#include "Machine/desktop/user/UserPlan.h"
#include "Platform/base/Utf.h"
#include "Platform/ui/UiTypes.h"

namespace {

using D = COrderSuppliesDialog;

// Resource id of the order dialog's title, read through StResourceString when the routine runs
// rather than written here.
constexpr UINT kTitleText = 745;

// What the routine's words ask for: how the dialog is left (Close unless "order") and, when set,
// which phone entry is picked first.
struct Plan {
    enum class End { eClose, eOrder } end = End::eClose;
    std::optional<int> phone;
};

// A control the dialog lacks is said as hidden, the same as one that is not shown.
void SayShown(DesktopUser& user, const Desktop::Window& dialog, std::string_view what, int id) {
    const Desktop::Control* control = dialog.Find(id);
    user.Say(what, control && control->shown ? u"shown" : u"hidden");
}

void SayPhoneList(DesktopUser& user, const Desktop::Window& dialog) {
    const Desktop::Control* combo = dialog.Find(D::kPhoneCombo);
    if (!combo) user.GiveUp("the phone list");
    // Entries are said by index from 0, the numbering that "phone <n>" uses.
    for (size_t i = 0; i < combo->items.size(); ++i) user.Say("phone " + std::to_string(i), combo->items[i]);
    // Only the first selected index is said.
    user.Say("phone selected", combo->selected.empty() ? u"none" : Utf8ToUtf16(std::to_string(combo->selected[0])));
}

// The addresses the program opened since `known` of the desktop's list were.
void SayOpened(DesktopUser& user, uint32_t pid, size_t known) {
    // The list is read after the dialog has closed. Entries from index `known` on are the ones
    // added since the snapshot, and only those of the dialog's own process count.
    std::vector<Desktop::OpenedAddress> opened;
    user.Check(Desktop::OpenedAddresses(opened), "the addresses opened");
    bool any = false;
    for (size_t i = known; i < opened.size(); ++i) {
        if (opened[i].pid != pid) continue;
        user.Say("opened", opened[i].address);
        any = true;
    }
    if (!any) user.Say("opened", u"nothing");
}

void Run(DesktopUser& user, const Plan& plan) {
    const auto found = user.WaitForDialog(StResourceString(kTitleText).Text(), D::kOrderOnlineButton, "the order dialog");
    // Read once it has settled: the gauge and the warnings follow the counts.
    Desktop::WaitForIdle(found.handle);
    const Desktop::Window dialog = user.Look(found.handle);
    user.SayDialog(dialog, {D::kSoldOnlyHeading, D::kOnlineHeading, D::kOnlineText, D::kPhoneHeading, D::kPhoneText,
                            D::kRemainingText, D::kOthersText, IDCANCEL, D::kOrderOnlineButton});
    SayShown(user, dialog, "low warning", D::kLowIcon);
    SayShown(user, dialog, "empty warning", D::kEmptyIcon);
    SayPhoneList(user, dialog);
    user.Picture(dialog.handle, "order-dialog");

    // The phone is picked after the picture, so the picture shows the dialog as it first settled.
    if (plan.phone) {
        user.Check(Desktop::Choose(dialog.handle, D::kPhoneCombo, *plan.phone), "phone entry " + std::to_string(*plan.phone));
        user.Say("picked phone", Utf8ToUtf16(std::to_string(*plan.phone)));
    }
    const bool order = plan.end == Plan::End::eOrder;
    std::vector<Desktop::OpenedAddress> before;
    // The snapshot is taken just before the press, so addresses opened earlier are not reported.
    // It is skipped when closing, since nothing is reported then.
    if (order) user.Check(Desktop::OpenedAddresses(before), "the addresses opened");
    user.Press(dialog.handle, order ? D::kOrderOnlineButton : IDCANCEL);
    user.WaitForClose(dialog.handle, "the order dialog to close");
    // The opened addresses are read only once the dialog has closed.
    if (order) SayOpened(user, dialog.pid, before.size());
}

}  // namespace

UserAction ReadSuppliesUser(std::string_view words, std::string& error) {
    Plan plan;
    const auto parts = PlanWords(words);
    // For example, "order" ends with Order Supplies Online, and "phone 2" picks entry 2 and still
    // ends with Close. "close" keeps the defaults, and anything else, such as "order phone 1", is
    // an error.
    if (parts.size() == 1 && parts[0] == "order") {
        plan.end = Plan::End::eOrder;
    } else if (parts.size() == 2 && parts[0] == "phone") {
        // PlanNumber takes only a non-negative decimal, so "-1" or "0x2" are refused here.
        plan.phone = PlanNumber(parts[1]);
        if (!plan.phone) {
            error = "Restocker's phone entry is a number from 0, not \"" + parts[1] + "\"";
            return {};
        }
    } else if (parts.size() != 1 || parts[0] != "close") {
        error = "Restocker takes \"close\", \"order\" or \"phone <n>\"";
        return {};
    }
    // The plan is captured by value into the action, which runs later against the desktop.
    return [plan](DesktopUser& user) { Run(user, plan); };
}
