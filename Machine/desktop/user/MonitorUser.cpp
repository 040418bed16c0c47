// The status monitor's user, at the monitor's windows and tray icons on the desktop.
#include "Machine/desktop/user/MonitorUser.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "Apps/Vigilo/CLowCartridgeAlertDialog.h"
#include "Apps/Vigilo/CMultipleSourcesAlertDialog.h"
#include "Apps/Vigilo/CPrintStatusDialog.h"
#include "Machine/desktop/user/UserPlan.h"
#include "Platform/base/WinError.h"
#include "Platform/ui/MessageBox.h"
#include "Platform/ui/MouseApi.h"
#include "Platform/ui/UiTypes.h"

namespace {

using S = CPrintStatusDialog;

// Only windows whose program is this file name count as the monitor's, both when the monitor's
// windows are gathered and when the question before hiding an icon is awaited.
constexpr std::u16string_view kProgram = u"Vigilo.exe";
// The monitor asks nothing of the user: the user looks on for as long as a
// session lasts.
constexpr auto kSession = std::chrono::hours(24);

// Set by ReadMonitorUser from the routine's words; each stays false unless its own word is given,
// and "watch" sets none of them.
struct Habits {
    bool noReminder = false;
    bool hideIcon = false;
    bool leaveOpen = false;
};

// Whether the process has ended: gone, or a zombie its parent has not yet
// waited for.
bool ProcessEnded(uint32_t pid) {
    // A stat file that cannot be opened or yields no line counts as ended, so a process already
    // reaped is ended too.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // "<pid> (<name>) <state> ...": the name may hold blanks and brackets.
    const size_t name = line.rfind(')');
    // The last ')' is used because the name may hold one; the state letter sits two places after
    // it. For "42 (a) b) S 1" the last ')' is at 8 and the letter at 10 is 'S', so the process
    // runs; a line that stops right after ')' counts as ended.
    return name == std::string::npos || name + 2 >= line.size() || line[name + 2] == 'Z' || line[name + 2] == 'X';
}

// Compares only handle, text, shown and enabled, in order, and the lists must be the same length;
// a change in items or check states alone does not wake the watch.
bool SameControls(const std::vector<Desktop::Control>& a, const std::vector<Desktop::Control>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Desktop::Control& x, const Desktop::Control& y) {
        return x.handle == y.handle && x.text == y.text && x.shown == y.shown && x.enabled == y.enabled;
    });
}

// Trays match when each pair, in order, has the same pid and the same icons by owner, id and tip.
bool SameIcons(const std::vector<TrayListing>& a, const std::vector<TrayListing>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TrayListing& x, const TrayListing& y) {
        return x.pid == y.pid && std::equal(x.state.icons.begin(), x.state.icons.end(), y.state.icons.begin(),
                                            y.state.icons.end(), [](const TrayIconRecord& i, const TrayIconRecord& j) {
                                                return i.owner == j.owner && i.id == j.id && i.tip == j.tip;
                                            });
    });
}

// What the user sees of the monitor at one look.
struct Sight {
    std::vector<Desktop::Window> windows;  // the monitor's, the top of the z-order first
    std::vector<TrayListing> trays;
    bool ended = false;  // the monitor whose windows were seen is gone

    // Run's wait ends only when this is false. An empty sight equals the empty one Run starts
    // from, so nothing happens until a monitor window or tray appears.
    bool SameAs(const Sight& other) const {
        return ended == other.ended && SameIcons(trays, other.trays) &&
               std::equal(windows.begin(), windows.end(), other.windows.begin(), other.windows.end(),
                          [](const Desktop::Window& x, const Desktop::Window& y) {
                              return x.handle == y.handle && x.title == y.title && x.shown == y.shown &&
                                     x.enabled == y.enabled && SameControls(x.controls, y.controls);
                          });
    }
};

// An empty text for a missing control keeps the status line in three parts.
std::u16string TextOf(const Desktop::Window& window, int id) {
    const Desktop::Control* control = window.Find(id);
    return control ? control->text : std::u16string();
}

// A status window has the page-and-copy text and the cancel button.
bool IsStatusWindow(const Desktop::Window& window) {
    return window.Find(S::kPageCopyText) && window.Find(S::kCancelPrintingButton);
}

class MonitorWatch {
public:
    // Holds the user by reference: the watch must not outlive it.
    MonitorWatch(DesktopUser& user, Habits habits) : m_user(user), m_habits(habits) {}

    // A sight unchanged for a whole session ends the wait in GaveUp, which Run lets through; only
    // Stopped ends it quietly. The steps run in this order because TellStatusWindows fills m_seen,
    // which the tray steps need to know a status window's icon.
    void Run() {
        Sight last;
        for (;;) {
            Sight now;
            try {
                m_user.LookOnUntil(
                    [&](const std::vector<Desktop::Window>& windows) {
                        // Written on every look, so once the wait ends `now` holds the sight that
                        // differed.
                        now = Look(windows);
                        return !now.SameAs(last);
                    },
                    "the status monitor to end", kSession);
            } catch (const DesktopUser::Stopped&) {
                return;  // the caller is done with the monitor
            }
            // Told before the end is checked, so the last sight's changes are still said.
            TellStatusWindows(now);
            if (now.ended) return;
            TellTrayTips(now);
            if (m_habits.hideIcon) HideIcons(now);
            ReadSourcesAlerts(now);
            AnswerAlerts(now);
            // Taken only after the round's presses: the windows they change differ from it and
            // wake the next round.
            last = std::move(now);
        }
    }

private:
    // m_monitor is set once, to the pid of the first listed monitor window, and other monitor
    // processes are skipped from then on. Trays are listed only once that pid is known; a failed
    // listing leaves them empty.
    Sight Look(const std::vector<Desktop::Window>& windows) {
        Sight sight;
        // The monitor is the one whose windows the user saw first.
        for (const auto& window : windows) {
            if (window.program != kProgram || (m_monitor && window.pid != *m_monitor)) continue;
            if (!m_monitor) m_monitor = window.pid;
            sight.windows.push_back(window);
        }
        sight.ended = m_monitor && ProcessEnded(*m_monitor);
        std::vector<TrayListing> trays;
        if (m_monitor && Desktop::ListTrays(trays) == ERROR_SUCCESS)
            for (auto& tray : trays)
                if (tray.pid == *m_monitor) sight.trays.push_back(std::move(tray));
        return sight;
    }

    void TellStatusWindows(const Sight& sight) {
        // A window is told again when its title changes.
        for (const auto& window : sight.windows) {
            if (!IsStatusWindow(window)) continue;
            const auto known = m_seen.find(window.handle);
            // The assignment inside the call stores the new title and says it in one step.
            if (known == m_seen.end() || known->second != window.title)
                m_user.Say("status window", m_seen[window.handle] = window.title);
        }
        // A shown status window says what it follows; each new text is read
        // (and pictured) once.
        for (const auto& window : sight.windows) {
            if (!IsStatusWindow(window) || !window.shown) continue;
            const std::u16string status = TextOf(window, S::kDocumentText) + u" | " + TextOf(window, S::kPageCopyText) +
                                          u" | " + TextOf(window, S::kStatusText);
            // The joined text always holds its separators, so it never equals the empty entry that
            // operator[] makes for a new window: each newly shown status window is read at least
            // once.
            if (m_statusShown[window.handle] == status) continue;
            m_statusShown[window.handle] = status;
            m_user.Say("status shows", status);
            // m_pictures is shared with the tray pictures, so their numbers run on across both.
            m_user.Picture(window.handle, "status-window-" + std::to_string(++m_pictures));
        }
        // Windows no longer listed are said closed with their last title, and what they showed is
        // forgotten with them.
        std::erase_if(m_seen, [&](const auto& entry) {
            if (WindowListed(sight.windows, entry.first)) return false;
            m_user.Say("status window closed", entry.second);
            m_statusShown.erase(entry.first);
            return true;
        });
    }

    // The status windows' tray icons, with the process that shows them.
    template <typename Each>
    void ForEachStatusIcon(const Sight& sight, Each each) {
        // Only icons with the status window's tray id whose owner is a status window in m_seen are
        // passed on.
        for (const auto& tray : sight.trays)
            for (const auto& icon : tray.state.icons)
                if (icon.id == S::kTrayIconId && m_seen.contains(icon.owner)) each(tray.pid, icon);
    }

    void TellTrayTips(const Sight& sight) {
        ForEachStatusIcon(sight, [&](uint32_t, const TrayIconRecord& icon) {
            // A new owner is added and said; a known one is said again only when its tip has
            // changed.
            auto [tip, added] = m_tips.try_emplace(icon.owner, icon.tip);
            if (!added && tip->second == icon.tip) return;
            tip->second = icon.tip;
            m_user.Say("tray icon", icon.tip);
            m_user.PictureOfTray("tray-" + std::to_string(++m_pictures));
        });
        // Tips go with their window, so a handle seen again later has its tip said anew.
        std::erase_if(m_tips, [&](const auto& entry) { return !m_seen.contains(entry.first); });
    }

    // The icons are gathered first and handled after, since each one waits on windows and presses.
    // m_iconsHidden never shrinks, so an icon is tried once; if the right click, the menu or the
    // menu item fails, the icon is skipped and not tried again.
    void HideIcons(const Sight& sight) {
        std::vector<std::pair<uint32_t, TrayIconRecord>> icons;
        ForEachStatusIcon(sight, [&](uint32_t pid, const TrayIconRecord& icon) {
            if (m_iconsHidden.insert(icon.owner).second) icons.emplace_back(pid, icon);
        });
        for (const auto& shown : icons) {
            const uint32_t pid = shown.first;
            const TrayIconRecord& icon = shown.second;
            if (Desktop::ClickTrayIcon(pid, icon.owner, icon.id, WM_RBUTTONUP) != ERROR_SUCCESS ||
                Desktop::WaitForTrayMenu() != ERROR_SUCCESS || Desktop::ChooseTrayMenuItem(kHideIconCommand) != ERROR_SUCCESS)
                continue;
            // The window asks first; the user confirms.
            const auto question = m_user.WaitForWindow(
                [&](const Desktop::Window& window) { return window.pid == pid && window.program == kProgram; },
                kMessageBoxTextId, "the question before hiding the icon");
            m_user.Say("question", TextOf(question, kMessageBoxTextId));
            m_user.Press(question.handle, IDOK);
            // The owner is in m_seen, as ForEachStatusIcon passes no other.
            m_user.Say("hid the icon of", m_seen[icon.owner]);
        }
    }

    // The multiple-sources alert is read and closed (or left open).
    void ReadSourcesAlerts(const Sight& sight) {
        for (const auto& window : sight.windows) {
            const Desktop::Control* message = window.Find(CMultipleSourcesAlertDialog::kMessageText);
            // The insert comes last, so a window not yet shown is not marked and is read once it
            // shows; each alert is read once.
            if (!message || !window.shown || !m_sourcesAlertsRead.insert(window.handle).second) continue;
            m_user.Say("multiple sources alert", message->text);
            if (!m_habits.leaveOpen) m_user.Press(window.handle, IDCANCEL);
        }
    }

    void AnswerAlerts(const Sight& sight) {
        for (const auto& window : sight.windows) {
            if (!window.Find(CLowCartridgeAlertDialog::kReminderCheck) || !window.shown ||
                !m_alertsAnswered.insert(window.handle).second)
                continue;
            m_user.Say("alert", window.title);
            // Numbered by the count of answered alerts, so the first is "-1". The picture is taken
            // whatever the habits.
            m_user.Picture(window.handle, "low-cartridge-alert-" + std::to_string(m_alertsAnswered.size()));
            if (!m_habits.noReminder) continue;
            // The reminder box is clicked before the alert is closed, so its choice goes with the
            // closing.
            m_user.Press(window.handle, CLowCartridgeAlertDialog::kReminderCheck);
            m_user.Press(window.handle, IDCANCEL);
        }
    }

    DesktopUser& m_user;
    const Habits m_habits;
    std::optional<uint32_t> m_monitor;
    std::map<uint64_t, std::u16string> m_seen;         // status windows and their titles
    std::map<uint64_t, std::u16string> m_statusShown;  // what each said when last read
    std::map<uint64_t, std::u16string> m_tips;         // the tray icons' tips, by their status window
    std::set<uint64_t> m_iconsHidden;
    std::set<uint64_t> m_alertsAnswered;
    std::set<uint64_t> m_sourcesAlertsRead;
    int m_pictures = 0;
};

}  // namespace

// No words give the usage; each unknown word sets the error, and the last one wins. "watch
// hide-icon" sets only hideIcon; "watch foo" fails naming "foo". On error the action is empty.
UserAction ReadMonitorUser(std::string_view words, std::string& error) {
    constexpr const char* kUsage = "Vigilo takes one or more of watch, no-reminder, hide-icon and leave-open";
    Habits habits;
    const auto parts = PlanWords(words);
    if (parts.empty()) error = kUsage;
    for (const auto& word : parts) {
        if (word == "no-reminder") habits.noReminder = true;
        else if (word == "hide-icon") habits.hideIcon = true;
        else if (word == "leave-open") habits.leaveOpen = true;
        else if (word != "watch") error = std::string(kUsage) + ", not \"" + word + "\"";
    }
    if (!error.empty()) return {};
    // Habits are copied in, and each call builds a new watch, so its memory of windows starts
    // empty.
    return [habits](DesktopUser& user) { MonitorWatch(user, habits).Run(); };
}
