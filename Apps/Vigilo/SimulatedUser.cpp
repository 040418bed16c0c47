// The simulated user of the status monitor.
#include "Apps/Vigilo/SimulatedUser.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "Apps/Vigilo/CLowCartridgeAlertDialog.h"
#include "Apps/Vigilo/CMultipleSourcesAlertDialog.h"
#include "Apps/Vigilo/CPrintStatusDialog.h"
#include "Apps/Vigilo/MonitorStrings.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/shell/NotifyIcon.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MessageBox.h"
#include "Platform/ui/UserScript.h"
#include "Platform/ui/WinUser.h"

namespace {

using namespace std::chrono_literals;

// How long the user looks away between two looks, unless the windows change.
constexpr auto kLookEvery = 200ms;

// The EnumWindows callback. The LPARAM is the caller's vector, and returning TRUE lets the
// enumeration visit every top-level window.
BOOL CALLBACK CollectStatusWindow(HWND hwnd, LPARAM list) {
    // A status window is the one with the page-and-copy text and the cancel button.
    if (Automation::FindControl(hwnd, CPrintStatusDialog::kPageCopyText) &&
        Automation::FindControl(hwnd, CPrintStatusDialog::kCancelPrintingButton))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

// Only top-level windows are looked at, as EnumWindows lists them.
std::vector<HWND> StatusWindows() {
    std::vector<HWND> windows;
    EnumWindows(&CollectStatusWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The plan is split on whitespace into a set, so word order and repeats make no difference.
std::set<std::string> PlanWords(const std::string& plan) {
    std::set<std::string> words;
    std::istringstream in(plan);
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

}  // namespace

// The user runs only when QRN_SIMULATED_USER is set and not empty. The plan is copied into the
// thread, so later changes to the environment do not touch it.
SimulatedUser::SimulatedUser() {
    const char* plan = std::getenv("QRN_SIMULATED_USER");
    if (plan && *plan) m_thread = std::thread([this, p = std::string(plan)] { Run(p); });
}

// m_stop is set before the join because Run's loop and its wait both end on it. Without a thread
// there is nothing to join.
SimulatedUser::~SimulatedUser() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void SimulatedUser::LookAtShownWindow(UserScript& user, HWND window) {
    // A shown status window says what it follows; each new text is read
    // (and pictured) once.
    if (!Automation::IsShown(window)) return;
    const std::u16string status = Automation::ControlText(window, CPrintStatusDialog::kDocumentText) + u" | " +
                                  Automation::ControlText(window, CPrintStatusDialog::kPageCopyText) + u" | " +
                                  Automation::ControlText(window, CPrintStatusDialog::kStatusText);
    // operator[] starts a new window at an empty string. A status always holds " | ", so a
    // window's first look is always reported.
    if (m_statusShown[window] == status) return;
    m_statusShown[window] = status;
    user.Say("status shows", status);
    // m_pictures is shared with the tray pictures, so all pictures are numbered in one sequence.
    user.Picture(window, "status-window-" + std::to_string(++m_pictures));
}

void SimulatedUser::Run(const std::string& plan) {
    const std::set<std::string> words = PlanWords(plan);
    const bool noReminder = words.contains("no-reminder");
    const bool hideIcon = words.contains("hide-icon");
    const bool leaveOpen = words.contains("leave-open");
    UserScript user("Vigilo");
    // State kept across looks: the sets make sure each icon, alert and sources alert is acted on
    // only once.
    std::map<HWND, std::u16string> seen;  // status windows and their titles
    std::map<HWND, std::u16string> tips;  // the tray icons' tips as last seen
    std::set<HWND> iconsHidden;
    std::set<HWND> alertsAnswered;
    std::set<HWND> sourcesAlertsClosed;
    while (!m_stop) {
        // Waits up to kLookEvery, returning early once m_stop is set.
        Automation::WaitUntil([&] { return m_stop.load(); }, kLookEvery);
        const std::vector<HWND> windows = StatusWindows();
        // A window is told again when its title changes: a new window has
        // its template's title until it has named its printer.
        for (HWND w : windows) {
            const std::u16string title = Automation::Text(w);
            const auto known = seen.find(w);
            // seen[w] = title both records the title and passes it to Say.
            if (known == seen.end() || known->second != title) user.Say("status window", seen[w] = title);
        }
        for (HWND w : windows) LookAtShownWindow(user, w);
        // A window gone since the last look is reported once, with its last title, then forgotten.
        std::erase_if(seen, [&](const auto& entry) {
            if (IsWindow(entry.first)) return false;
            user.Say("status window closed", entry.second);
            return true;
        });

        for (const auto& icon : TrayIcons()) {
            // Only the monitor's icon id, and only on a status window already seen.
            if (icon.id != CPrintStatusDialog::kTrayIconId || !seen.contains(icon.hwnd)) continue;
            // try_emplace stores a new icon's tip and reports it. A known icon is reported again
            // only when its tip differs.
            auto [tip, added] = tips.try_emplace(icon.hwnd, icon.tip);
            if (!added && tip->second == icon.tip) continue;
            tip->second = icon.tip;
            user.Say("tray icon", icon.tip);
            user.Picture("tray-" + std::to_string(++m_pictures), [](const std::filesystem::path& path) {
                return Automation::SaveTrayToPng(path) != FALSE;
            });
        }
        // Tips of windows no longer seen are dropped, so a reused window handle is reported as
        // new.
        std::erase_if(tips, [&](const auto& entry) { return !seen.contains(entry.first); });

        // Each icon is marked before the attempt, so an icon whose menu fails is not tried again.
        if (hideIcon)
            for (const auto& icon : TrayIcons()) {
                if (icon.id != CPrintStatusDialog::kTrayIconId || !seen.contains(icon.hwnd) ||
                    iconsHidden.contains(icon.hwnd))
                    continue;
                iconsHidden.insert(icon.hwnd);
                if (!Automation::ClickTrayIcon(icon.hwnd, icon.id, WM_RBUTTONUP) ||
                    !Automation::WaitForOpenMenu(icon.hwnd) ||
                    !Automation::ChooseMenuItem(icon.hwnd, kHideIconCommand))
                    continue;
                // The window asks first; the user confirms.
                const std::u16string caption = std::u16string(StResourceString(kProductString).Text()) + u" " +
                                               StResourceString(kProgramString).Text();
                // The question is titled with the product and program names joined by a space.
                HWND question = user.WaitForDialog(caption, kMessageBoxTextId, "the question before hiding the icon");
                user.Say("question", Automation::ControlText(question, kMessageBoxTextId));
                user.Press(question, IDOK);
                user.Say("hid the icon of", Automation::Text(icon.hwnd));
            }

        // The multiple-sources alert is read and closed (or left open).
        HWND sources = Automation::FindTopWindow(StResourceString(kSourcesCaptionString).Text());
        // The closed set keeps an alert left open under leave-open from being read on every look.
        if (sources && Automation::IsShown(sources) && !sourcesAlertsClosed.contains(sources)) {
            sourcesAlertsClosed.insert(sources);
            user.Say("multiple sources alert", Automation::ControlText(sources, CMultipleSourcesAlertDialog::kMessageText));
            if (!leaveOpen) user.Press(sources, IDCANCEL);
        }

        HWND alert = Automation::FindTopWindow(StResourceString(kAlertCaptionString).Text());
        // This is the last step of the loop, so continue only ends this look.
        if (!alert || !Automation::IsShown(alert) || alertsAnswered.contains(alert)) continue;
        alertsAnswered.insert(alert);
        user.Say("alert", Automation::Text(alert));
        // Numbered by how many alerts have been answered so far.
        user.Picture(alert, "low-cartridge-alert-" + std::to_string(alertsAnswered.size()));
        // Without no-reminder the alert is only pictured and left as it is. With it, the reminder
        // box is ticked and the alert is closed.
        if (!noReminder) continue;
        user.Press(alert, CLowCartridgeAlertDialog::kReminderCheck);
        user.Press(alert, IDCANCEL);
    }
}
