// The simulated user of the test print program.
#include "Apps/QRNTPA/SimulatedUser.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Apps/QRNTPA/CEditorReminderDialog.h"
#include "Apps/QRNTPA/CTestPageDialog.h"
#include "Apps/QRNTPA/CTestPageProgressDialog.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/Clock.h"
#include "Platform/base/Utf.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/WinUser.h"

namespace {

using namespace std::chrono_literals;

// Printing goes through the spooler and may take a while; a window takes no time.
constexpr auto kWindowWait = 30s;
constexpr auto kPrintWait = 120s;
constexpr int kGaveUp = 3;
constexpr UINT kTitleText = 800;
constexpr UINT kSentText = 803;
constexpr UINT kFailedText = 712;
constexpr UINT kReminderTitleText = 805;

// Where the user's lines go: QRN_SIMULATED_USER_LOG names a host file, else standard output.
FILE* Log() {
    static FILE* log = [] {
        const char* path = std::getenv("QRN_SIMULATED_USER_LOG");
        FILE* file = path && *path ? std::fopen(path, "w") : nullptr;
        return file ? file : stdout;
    }();
    return log;
}

void Say(std::string_view what, std::u16string_view text) {
    std::fprintf(Log(), "QRNTPA %.*s: %s\n", static_cast<int>(what.size()), what.data(), Utf16ToUtf8(text).c_str());
    std::fflush(Log());
}

[[noreturn]] void GiveUp(std::string_view waitingFor) {
    Say("gave up waiting for", Utf8ToUtf16(waitingFor));
    std::_Exit(kGaveUp);
}

// The newest top-level window with this title, when it is shown and has
// control `id` (the progress window shares the main dialog's title).
HWND FindDialog(std::u16string_view title, int id) {
    HWND hwnd = Automation::FindTopWindow(title);
    return hwnd && Automation::IsShown(hwnd) && Automation::FindControl(hwnd, id) ? hwnd : nullptr;
}

HWND WaitForDialog(std::u16string_view title, int id, std::string_view name) {
    HWND found = nullptr;
    if (!Automation::WaitUntil([&] { return (found = FindDialog(title, id)) != nullptr; }, kWindowWait)) GiveUp(name);
    return found;
}

void SayDialog(HWND dialog, std::initializer_list<int> controls) {
    Say("window", Automation::Text(dialog));
    for (int id : controls) Say("text " + std::to_string(id), Automation::ControlText(dialog, id));
}

void Press(HWND dialog, int id) {
    HWND button = Automation::FindControl(dialog, id);
    if (!Automation::WaitUntil([&] { return Automation::IsEnabled(button); }, kWindowWait))
        GiveUp("button " + std::to_string(id));
    Say("click " + std::to_string(id), Automation::Text(button));
    if (!Automation::Click(button)) GiveUp("a click on button " + std::to_string(id));
}

}  // namespace

SimulatedUser::SimulatedUser() {
    const char* plan = std::getenv("QRN_SIMULATED_USER");
    if (!plan || !*plan) return;
    const char* clock = std::getenv("QRN_SIMULATED_CLOCK");
    if (clock && std::string_view(clock) == "manual") {
        m_clock = std::make_unique<ManualClock>();
        SetClock(m_clock.get());
    }
    m_thread = std::thread([this, p = std::string(plan)] { Run(p); });
}

SimulatedUser::~SimulatedUser() {
    if (m_thread.joinable()) m_thread.join();
    if (m_clock) SetClock(nullptr);
}

void SimulatedUser::Run(const std::string& plan) {
    // The main dialog and the progress window both carry the product name.
    const std::u16string title = StResourceString(kTitleText).Text();
    HWND main = WaitForDialog(title, CTestPageDialog::kPrintButton, "the test print dialog");
    SayDialog(main, {CTestPageDialog::kGreeting, CTestPageDialog::kMessage, CTestPageDialog::kPrintButton,
                     CTestPageDialog::kReminder, IDCANCEL});
    HWND closeButton = Automation::FindControl(main, IDCANCEL);
    HWND printButton = Automation::FindControl(main, CTestPageDialog::kPrintButton);

    if (plan == "print") {
        Press(main, CTestPageDialog::kPrintButton);
        HWND progress = WaitForDialog(title, CTestPageProgressDialog::kText, "the progress window");
        const std::u16string sent = StResourceString(kSentText).Text();
        const std::u16string failed = StResourceString(kFailedText).Text();
        std::u16string shown;
        const bool ended = Automation::WaitUntil(
            [&] {
                shown = Automation::ControlText(progress, CTestPageProgressDialog::kText);
                return (shown == sent || shown == failed) && !shown.empty();
            },
            kPrintWait);
        if (!ended) GiveUp("the test page's result");
        Say("progress", shown);
        Say("buttons while the result shows",
            Automation::IsEnabled(closeButton) || Automation::IsEnabled(printButton) ? u"enabled" : u"disabled");
        Say("result", shown == sent ? u"printed" : u"failed");
        // The result stays up for its three seconds; on a manual clock the
        // user moves time on until the buttons come back.
        const auto back = [&] { return Automation::IsEnabled(closeButton) && !IsWindow(progress); };
        if (m_clock) {
            for (int step = 0; step < 100 && !back(); ++step) {
                m_clock->WaitForWaiters(1, 1s);
                m_clock->Advance(CTestPageDialog::kResultShownMs);
                Automation::WaitUntil(back, 100ms);
            }
        }
        if (!Automation::WaitUntil(back, kWindowWait)) GiveUp("the buttons to come back");
        Say("buttons after the result", u"enabled");
    }

    Press(main, IDCANCEL);
    HWND reminder = WaitForDialog(StResourceString(kReminderTitleText).Text(), CEditorReminderDialog::kText, "the reminder");
    SayDialog(reminder, {CEditorReminderDialog::kText});
    Press(reminder, IDOK);
}
