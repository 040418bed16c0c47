// The simulated user of the test print program.
#include "Apps/QRNTPA/SimulatedUser.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "Apps/QRNTPA/CEditorReminderDialog.h"
#include "Apps/QRNTPA/CTestPageDialog.h"
#include "Apps/QRNTPA/CTestPageProgressDialog.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/Clock.h"
#include "Platform/base/Utf.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/UserScript.h"
#include "Platform/ui/WinUser.h"

namespace {

using namespace std::chrono_literals;

// Printing goes through the spooler and may take a while; a window takes no time.
constexpr auto kPrintWait = 120s;
// Resource string ids, read through StResourceString: the title shared by the main dialog and the
// progress window, the two texts the progress window ends on, and the reminder's title.
constexpr UINT kTitleText = 800;
constexpr UINT kSentText = 803;
constexpr UINT kFailedText = 712;
constexpr UINT kReminderTitleText = 805;

}  // namespace

SimulatedUser::SimulatedUser() {
    // With QRN_SIMULATED_USER unset or empty no thread starts, and the destructor has nothing to
    // join.
    const char* plan = std::getenv("QRN_SIMULATED_USER");
    if (!plan || !*plan) return;
    const char* clock = std::getenv("QRN_SIMULATED_CLOCK");
    // Any other value keeps the current clock; the manual one is installed before the thread
    // starts, so the plan runs on it from its first wait.
    if (clock && std::string_view(clock) == "manual") {
        m_clock = std::make_unique<ManualClock>();
        SetClock(m_clock.get());
    }
    // The thread captures this, so the object must live until the destructor joins it; the plan is
    // copied into the lambda.
    m_thread = std::thread([this, p = std::string(plan)] { Run(p); });
}

SimulatedUser::~SimulatedUser() {
    // Joining first means the user thread is done with m_clock before the clock is unset and the
    // member frees it.
    if (m_thread.joinable()) m_thread.join();
    if (m_clock) SetClock(nullptr);
}

void SimulatedUser::Run(const std::string& plan) {
    UserScript user("QRNTPA");
    // The main dialog and the progress window both carry the product name.
    const std::u16string title = StResourceString(kTitleText).Text();
    // Both plans begin here; any plan other than print goes straight on to pressing Close.
    HWND main = user.WaitForDialog(title, CTestPageDialog::kPrintButton, "the test print dialog");
    user.SayDialog(main, {CTestPageDialog::kGreeting, CTestPageDialog::kMessage, CTestPageDialog::kPrintButton,
                     CTestPageDialog::kReminder, IDCANCEL});
    user.Picture(main, "test-print-dialog");
    HWND closeButton = Automation::FindControl(main, IDCANCEL);
    HWND printButton = Automation::FindControl(main, CTestPageDialog::kPrintButton);

    if (plan == "print") {
        user.Press(main, CTestPageDialog::kPrintButton);
        HWND progress = user.WaitForDialog(title, CTestPageProgressDialog::kText, "the progress window");
        const std::u16string sent = StResourceString(kSentText).Text();
        const std::u16string failed = StResourceString(kFailedText).Text();
        std::u16string shown;
        const bool ended = Automation::WaitUntil(
            [&] {
                shown = Automation::ControlText(progress, CTestPageProgressDialog::kText);
                // The empty test keeps a blank progress text from counting as a result when a
                // result string is itself empty.
                return (shown == sent || shown == failed) && !shown.empty();
            },
            kPrintWait);
        if (!ended) user.GiveUp("the test page's result");
        user.Say("progress", shown);
        user.Say("buttons while the result shows",
            Automation::IsEnabled(closeButton) || Automation::IsEnabled(printButton) ? u"enabled" : u"disabled");
        user.Say("result", shown == sent ? u"printed" : u"failed");
        // The result stays up for its three seconds; on a manual clock the
        // user moves time on until the buttons come back.
        const auto back = [&] { return Automation::IsEnabled(closeButton) && !IsWindow(progress); };
        if (m_clock) {
            // At most 100 rounds, each waiting up to 1 s for a waiter on the clock, advancing it
            // by the result's display time and polling for 100 ms; on a real clock this is skipped
            // and the 30 s wait below covers the three seconds.
            for (int step = 0; step < 100 && !back(); ++step) {
                m_clock->WaitForWaiters(1, 1s);
                m_clock->Advance(CTestPageDialog::kResultShownMs);
                Automation::WaitUntil(back, 100ms);
            }
        }
        if (!Automation::WaitUntil(back, 30s)) user.GiveUp("the buttons to come back");
        user.Say("buttons after the result", u"enabled");
    }

    // Close is pressed for every plan, and the reminder must be acknowledged before Run returns.
    user.Press(main, IDCANCEL);
    HWND reminder = user.WaitForDialog(StResourceString(kReminderTitleText).Text(), CEditorReminderDialog::kText,
                                       "the reminder");
    user.SayDialog(reminder, {CEditorReminderDialog::kText});
    user.Picture(reminder, "reminder");
    user.Press(reminder, IDOK);
}
