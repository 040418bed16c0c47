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
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Machine/desktop/DesktopClient.h"

class DesktopUser {
public:
    // Thrown by GiveUp; what() names what the user waited for.
    struct GaveUp : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // `program` begins every line; lines are appended to `log` (standard
    // output when empty). With `pictures` the user saves the pictures it
    // takes there as "<program>-<name>.png".
    DesktopUser(std::string program, std::filesystem::path log = {},
                std::optional<std::filesystem::path> pictures = std::nullopt);

    void Say(std::string_view what, std::u16string_view text);
    [[noreturn]] void GiveUp(std::string_view waitingFor);

    // The newest shown window with this title that has control `id`; gives
    // up after `wait`. `name` says what it is.
    Desktop::Window WaitForDialog(std::u16string_view title, int id, std::string_view name,
                                  std::chrono::milliseconds wait = Desktop::kDefaultWait);
    // The window as it stands now, items and check states included; gives
    // up when it is gone.
    Desktop::Window Look(uint64_t window);
    // Says the window's title and the texts of these controls.
    void SayDialog(const Desktop::Window& dialog, std::initializer_list<int> controls);
    // Clicks the control once it is shown and enabled, saying so with its text.
    void Press(uint64_t window, int id, std::chrono::milliseconds wait = Desktop::kDefaultWait);
    // With a pictures folder: saves the window's picture and says
    // "picture: <path>" ("no picture: <name>" when it cannot); without one
    // it does nothing. Picture of the screen or the tray alike.
    void Picture(uint64_t window, std::string_view name);
    void PictureOfScreen(std::string_view name);
    void PictureOfTray(std::string_view name);

    const std::string& Program() const { return m_program; }

private:
    void Picture(std::string_view name, const std::function<uint32_t(const std::filesystem::path&)>& save);

    std::string m_program;
    std::filesystem::path m_log;
    std::optional<std::filesystem::path> m_pictures;
};
