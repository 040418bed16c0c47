// A person at the machine's screen, for runs without one (the demo, the
// whole-system tests, `machine user`): waits for windows by title, reads
// them, presses their buttons and takes their pictures, all through the
// desktop (Machine/desktop/DesktopClient.h), from outside the programs.
// What it saw and did is written to its log, one line a step:
// "<program> <what>: <text>". A user who waits in vain says so
// ("<program> gave up waiting for: <what>") and stops with GaveUp thrown,
// so a run without a screen never hangs.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// RECT, which the desktop's windows are measured in.
#include "Platform/gdi/GdiTypes.h"
#include "Machine/desktop/DesktopClient.h"

class DesktopUser {
public:
    // Thrown by GiveUp; what() names what the user waited for.
    struct GaveUp : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // Thrown by a wait for something to come once the user's stop was
    // requested; the user says nothing of it.
    struct Stopped : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // `program` begins every line; lines are appended to `log` (standard
    // output when empty). With `pictures` the user saves the pictures it
    // takes there as "<program>-<name>.png".
    DesktopUser(std::string program, std::filesystem::path log = {},
                std::optional<std::filesystem::path> pictures = std::nullopt);

    // The same person speaking as another program: same log, same pictures
    // folder, same stop.
    DesktopUser As(std::string program) const;
    // Once `stop` is requested (the program the user meets has ended, or its
    // caller stopped it) every wait for something to come ends with Stopped
    // thrown. A wait for a window to go runs on: the desktop drops an ended
    // program's windows, so it ends either way.
    void StopWith(std::stop_token stop) { m_stop = std::move(stop); }

    void Say(std::string_view what, std::u16string_view text);
    [[noreturn]] void GiveUp(std::string_view waitingFor);
    // Gives up on `what` unless the desktop answered ERROR_SUCCESS, saying
    // the desktop's word on any error but a wait that ran out.
    void Check(uint32_t error, std::string_view what);

    // Every wait of this user (and of those it speaks as) lasts this long,
    // whatever the step or routine would wait: `machine user --wait`.
    void WaitEveryStep(std::chrono::milliseconds wait) { m_everyWait = wait; }
    // What a wait of `wait` lasts for this user.
    std::chrono::milliseconds WaitOf(std::chrono::milliseconds wait) const { return m_everyWait.value_or(wait); }

    // Waits until `condition` holds over the listed windows; gives up on
    // `waitingFor` after `wait`.
    void WaitUntil(const std::function<bool(const std::vector<Desktop::Window>&)>& condition,
                   std::string_view waitingFor, std::chrono::milliseconds wait = Desktop::kDefaultWait);
    // The same for a watch that lasts as long as it lasts (a session), not a
    // wait for something to come: WaitEveryStep does not shorten it.
    void LookOnUntil(const std::function<bool(const std::vector<Desktop::Window>&)>& condition,
                     std::string_view waitingFor, std::chrono::milliseconds duration);
    // Returns once a process of the program (its file name, "Vigilo.exe")
    // runs on this machine; until then says once that it waits for it to
    // start, and gives up after `wait` saying that it is not running.
    void WaitForProgram(std::u16string_view program, std::chrono::milliseconds wait);
    // The newest shown window (the topmost) with this title that has
    // control `id` (any window with the title when `id` is 0); gives up
    // after `wait`. `name` says what it is.
    Desktop::Window WaitForDialog(std::u16string_view title, int id, std::string_view name,
                                  std::chrono::milliseconds wait = Desktop::kDefaultWait);
    // The same for the window that `matches` (its title, its program).
    Desktop::Window WaitForWindow(const std::function<bool(const Desktop::Window&)>& matches, int id,
                                  std::string_view name, std::chrono::milliseconds wait = Desktop::kDefaultWait);
    // Waits until the window is gone; `name` says what it is.
    void WaitForClose(uint64_t window, std::string_view name, std::chrono::milliseconds wait = Desktop::kDefaultWait);
    // The window as it stands once it has handled its input, items and check
    // states included; gives up when it is gone.
    Desktop::Window Look(uint64_t window);
    // Says the window's title and the texts of these controls.
    void SayDialog(const Desktop::Window& dialog, const std::vector<int>& controls);
    // Clicks the control once it is shown and enabled, saying so with its text.
    void Press(uint64_t window, int id, std::chrono::milliseconds wait = Desktop::kDefaultWait);
    // With a pictures folder: saves the window's picture and says
    // "picture: <path>" ("no picture: <name> (<why>)" when it cannot); without one
    // it does nothing. Picture of the screen or the tray alike.
    void Picture(uint64_t window, std::string_view name);
    void PictureOfScreen(std::string_view name);
    void PictureOfTray(std::string_view name);
    // From now on each window's picture is followed by one of the whole
    // screen as it stands, said as "screen: <path>" ("<name>-screen").
    void PictureTheScreenToo() { m_screenToo = true; }

    const std::string& Program() const { return m_program; }

private:
    // Saves the picture `save` draws; says `said` with its path.
    void Picture(std::string_view name, const std::function<uint32_t(const std::filesystem::path&)>& save,
                 std::string_view said);

    void WaitFor(const std::function<bool(const std::vector<Desktop::Window>&)>& condition, std::string_view waitingFor,
                 std::chrono::milliseconds wait);

    std::string m_program;
    std::optional<std::chrono::milliseconds> m_everyWait;
    std::filesystem::path m_log;
    std::optional<std::filesystem::path> m_pictures;
    bool m_screenToo = false;
    std::stop_token m_stop;
};

// The listed window with this handle; null when it is not among them.
const Desktop::Window* WindowListed(const std::vector<Desktop::Window>& windows, uint64_t handle);
