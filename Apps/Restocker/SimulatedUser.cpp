// The simulated user of the supplies ordering program.
#include "Apps/Restocker/SimulatedUser.h"

#include <chrono>
#include <cstdlib>

#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/Utf.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/UserScript.h"
#include "Platform/ui/WinUser.h"

namespace {

using namespace std::chrono_literals;
using D = COrderSuppliesDialog;

// Resource string holding the order dialog's title; the user waits for a window whose title is
// this text.
constexpr UINT kTitleText = 745;
constexpr std::string_view kPhonePlan = "phone ";

// Says each phone entry under its index from 0, then the selected index, or none when the combo
// box answers CB_ERR because nothing is selected.
void SayPhoneList(UserScript& user, HWND dialog) {
    HWND combo = Automation::FindControl(dialog, D::kPhoneCombo);
    const auto entries = Automation::ComboItems(combo);
    for (size_t i = 0; i < entries.size(); ++i) user.Say("phone " + std::to_string(i), entries[i]);
    const auto selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    user.Say("phone selected", selected == CB_ERR ? u"none" : Utf8ToUtf16(std::to_string(selected)));
}

}  // namespace

SimulatedUser::SimulatedUser() {
    const char* plan = std::getenv("QRN_SIMULATED_USER");
    // Nothing starts for an unset or empty variable. The plan is copied into the thread because
    // the text getenv points at may change later.
    if (plan && *plan) m_thread = std::thread([p = std::string(plan)] { Run(p); });
}

SimulatedUser::~SimulatedUser() {
    // Joining waits for the whole plan to finish; destroying a std::thread that is still joinable
    // would end the program.
    if (m_thread.joinable()) m_thread.join();
}

void SimulatedUser::Run(const std::string& plan) {
    UserScript user("Restocker");
    HWND dialog = user.WaitForDialog(StResourceString(kTitleText).Text(), D::kOrderOnlineButton, "the order dialog");
    Automation::WaitForIdle(dialog);
    user.SayDialog(dialog, {D::kSoldOnlyHeading, D::kOnlineHeading, D::kOnlineText, D::kPhoneHeading, D::kPhoneText,
                            D::kRemainingText, D::kOthersText, IDCANCEL, D::kOrderOnlineButton});
    user.Say("low warning", Automation::IsShown(Automation::FindControl(dialog, D::kLowIcon)) ? u"shown" : u"hidden");
    user.Say("empty warning",
             Automation::IsShown(Automation::FindControl(dialog, D::kEmptyIcon)) ? u"shown" : u"hidden");
    SayPhoneList(user, dialog);
    user.Picture(dialog, "order-dialog");

    // This is a starts-with test: "phone 3" picks entry 3, and a non-number after the prefix reads
    // as 0 through atoi.
    if (plan.rfind(kPhonePlan, 0) == 0) {
        const int entry = std::atoi(plan.c_str() + kPhonePlan.size());
        HWND combo = Automation::FindControl(dialog, D::kPhoneCombo);
        if (!SendMessageW(combo, CB_USERPICK, static_cast<WPARAM>(entry), 0)) user.GiveUp("phone entry " + plan);
        user.Say("picked phone", Utf8ToUtf16(std::to_string(entry)));
    }
    // Every plan except "order" ends with Close, including "phone <n>" and any unknown text.
    const bool order = plan == "order";
    user.Press(dialog, order ? D::kOrderOnlineButton : IDCANCEL);
    if (!Automation::WaitUntil([&] { return !IsWindow(dialog); }, 30s)) user.GiveUp("the order dialog to close");
    if (!order) return;
    // The recorded shell requests are reported only after ordering; an empty record is reported as
    // "opened nothing".
    const auto requests = RecordedShellExecuteRequests();
    if (requests.empty()) user.Say("opened", u"nothing");
    for (const auto& request : requests) user.Say(request.opened ? "opened" : "not opened", request.file);
}
