// The steps of a simulated user, for programs run without a screen (the
// machine's demo, the end-to-end tests): waiting for a dialog, saying what
// it shows, pressing its buttons. The user acts through the automation, as a
// person would (posted clicks on visible, enabled controls), and writes what
// it saw and did to standard output, or to the host file that the
// environment variable QRN_SIMULATED_USER_LOG names (appended to, so that
// programs one program starts share its log): one line a step,
// "<program> <what>: <text>". A user who waits in vain says so and ends the
// program with exit code 3, so that a run without a screen never hangs.
// When QRN_SIMULATED_USER_PICTURES names a host folder, the user also takes
// pictures of the windows it meets there, in the order it meets them.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>

#include "Platform/ui/UiTypes.h"

class UserScript {
public:
    static constexpr int kGaveUp = 3;

    // `program` begins every line the user writes.
    explicit UserScript(std::string program);

    void Say(std::string_view what, std::u16string_view text);
    [[noreturn]] void GiveUp(std::string_view waitingFor);

    // The newest shown top-level window with this title that has control
    // `id`; gives up after `wait` of real time. `name` says what it is.
    HWND WaitForDialog(std::u16string_view title, int id, std::string_view name,
                       std::chrono::milliseconds wait = std::chrono::seconds(30));
    // Says the window's title and the texts of these controls.
    void SayDialog(HWND dialog, std::initializer_list<int> controls);
    // Clicks the control once it is enabled, saying so with its text.
    void Press(HWND dialog, int id, std::chrono::milliseconds wait = std::chrono::seconds(30));
    // With a pictures folder: saves the window as "<program>-<name>.png"
    // there and says "picture: <path>"; a picture that cannot be saved is
    // said as "no picture: <name>". Without one it does nothing.
    void Picture(HWND window, std::string_view name);
    // The same for a picture that `save` draws into the file it is given
    // (the tray, say); `save` answers whether it could.
    void Picture(std::string_view name, const std::function<bool(const std::filesystem::path&)>& save);

private:
    std::FILE* Log();

    std::string m_program;
};

// The simulated user's own thread, for a program's main: runs `run` with the
// plan the environment variable QRN_SIMULATED_USER holds, when it holds one,
// beside the program's windows; the program's end waits for it.
class SimulatedUserThread {
public:
    // A program started by another one inherits its user's plan; with a
    // `program` name, QRN_SIMULATED_USER_<program> (when set) holds a plan
    // of this program's own instead.
    explicit SimulatedUserThread(std::function<void(const std::string& plan)> run, std::string_view program = {});
    ~SimulatedUserThread();
    SimulatedUserThread(const SimulatedUserThread&) = delete;
    SimulatedUserThread& operator=(const SimulatedUserThread&) = delete;

private:
    std::thread m_thread;
};
