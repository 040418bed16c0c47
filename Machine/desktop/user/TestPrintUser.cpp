// The test print program's user, at its windows on the desktop.
#include "Machine/desktop/user/TestPrintUser.h"

#include "Apps/QRNTPA/CEditorReminderDialog.h"
#include "Apps/QRNTPA/CTestPageDialog.h"
#include "Apps/QRNTPA/CTestPageProgressDialog.h"
#include "Common/Headers/StResourceString.h"
#include "Machine/desktop/user/UserPlan.h"
#include "Platform/ui/UiTypes.h"

namespace {

using namespace std::chrono_literals;

// Printing goes through the spooler and may take a while; a window takes no time.
constexpr auto kPrintWait = 120s;
// The program's texts, in the language it shows (the installed one).
constexpr UINT kTitleText = 800;
constexpr UINT kSentText = 803;
constexpr UINT kFailedText = 712;
constexpr UINT kReminderTitleText = 805;

bool Enabled(const Desktop::Window* window, int id) {
    const Desktop::Control* control = window ? window->Find(id) : nullptr;
    return control && control->enabled;
}

// Prints once: the progress window's result, then the buttons back.
void PrintTestPage(DesktopUser& user, const Desktop::Window& main) {
    user.Press(main.handle, CTestPageDialog::kPrintButton);
    // The main dialog and the progress window both carry the product name.
    const auto progress = user.WaitForDialog(main.title, CTestPageProgressDialog::kText, "the progress window");
    const std::u16string sent = StResourceString(kSentText).Text();
    const std::u16string failed = StResourceString(kFailedText).Text();
    std::u16string shown;
    bool buttonsEnabled = false;
    user.WaitUntil(
        [&](const std::vector<Desktop::Window>& windows) {
            const Desktop::Window* window = WindowListed(windows, progress.handle);
            const Desktop::Control* text = window ? window->Find(CTestPageProgressDialog::kText) : nullptr;
            shown = text ? text->text : std::u16string();
            // The buttons as they stood when the result was shown.
            const Desktop::Window* dialog = WindowListed(windows, main.handle);
            buttonsEnabled = Enabled(dialog, IDCANCEL) || Enabled(dialog, CTestPageDialog::kPrintButton);
            return !shown.empty() && (shown == sent || shown == failed);
        },
        "the test page's result", kPrintWait);
    user.Say("progress", shown);
    user.Say("buttons while the result shows", buttonsEnabled ? u"enabled" : u"disabled");
    user.Say("result", shown == sent ? u"printed" : u"failed");
    // The result stays up for its three seconds.
    user.WaitUntil(
        [&](const std::vector<Desktop::Window>& windows) {
            return Enabled(WindowListed(windows, main.handle), IDCANCEL) && !WindowListed(windows, progress.handle);
        },
        "the buttons to come back");
    user.Say("buttons after the result", u"enabled");
}

void Run(DesktopUser& user, bool print) {
    const auto main =
        user.WaitForDialog(StResourceString(kTitleText).Text(), CTestPageDialog::kPrintButton, "the test print dialog");
    user.SayDialog(main, {CTestPageDialog::kGreeting, CTestPageDialog::kMessage, CTestPageDialog::kPrintButton,
                          CTestPageDialog::kReminder, IDCANCEL});
    user.Picture(main.handle, "test-print-dialog");
    if (print) PrintTestPage(user, main);
    user.Press(main.handle, IDCANCEL);
    const auto reminder = user.WaitForDialog(StResourceString(kReminderTitleText).Text(), CEditorReminderDialog::kText,
                                             "the reminder");
    user.SayDialog(reminder, {CEditorReminderDialog::kText});
    user.Picture(reminder.handle, "reminder");
    user.Press(reminder.handle, IDOK);
}

}  // namespace

UserAction ReadTestPrintUser(std::string_view words, std::string& error) {
    const auto parts = PlanWords(words);
    if (parts.size() != 1 || (parts[0] != "print" && parts[0] != "close")) {
        error = "QRNTPA takes \"print\" or \"close\"";
        return {};
    }
    return [print = parts[0] == "print"](DesktopUser& user) { Run(user, print); };
}
