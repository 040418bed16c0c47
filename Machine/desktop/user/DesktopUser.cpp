// The person at the screen, acting through the desktop.
#include "Machine/desktop/user/DesktopUser.h"

#include <algorithm>
#include <thread>

#include "Machine/desktop/user/ProgramProcesses.h"

#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"

namespace {

using namespace std::chrono_literals;

// How soon a wait notices that its user was stopped.
constexpr auto kStopLook = 250ms;
// How long a picture of the screen waits for a window to settle.
constexpr auto kSettleWait = 2s;
// How often a wait for a program to start looks for its process.
constexpr auto kProgramLook = 100ms;

// Users on several threads may share a log: each line is written whole.
std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

// The screen once every shown window has handled what was posted to it: a
// window just created shows its texts, not a blank frame.
uint32_t SaveSettledScreenPng(const std::filesystem::path& png) {
    std::vector<Desktop::Window> windows;
    if (Desktop::List(windows) == ERROR_SUCCESS)
        for (const auto& window : windows)
            if (window.shown) Desktop::WaitForIdle(window.handle, kSettleWait);
    return Desktop::SaveScreenPng(png);
}

}  // namespace

const Desktop::Window* WindowListed(const std::vector<Desktop::Window>& windows, uint64_t handle) {
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.handle == handle; });
    return found == windows.end() ? nullptr : &*found;
}

DesktopUser::DesktopUser(std::string program, std::filesystem::path log, std::optional<std::filesystem::path> pictures)
    : m_program(std::move(program)), m_log(std::move(log)), m_pictures(std::move(pictures)) {}

DesktopUser DesktopUser::As(std::string program) const {
    DesktopUser other(std::move(program), m_log, m_pictures);
    other.m_stop = m_stop;
    other.m_screenToo = m_screenToo;
    other.m_everyWait = m_everyWait;
    return other;
}

void DesktopUser::Say(std::string_view what, std::u16string_view text) {
    const std::string line = m_program + " " + std::string(what) + ": " + Utf16ToUtf8(text) + "\n";
    std::lock_guard lock(LogMutex());
    if (m_log.empty()) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        return;
    }
    // Appended and closed again: the log is shared with the programs' own
    // output and with other users, and must hold every line when read.
    if (std::FILE* file = std::fopen(m_log.c_str(), "a")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

void DesktopUser::GiveUp(std::string_view waitingFor) {
    Say("gave up waiting for", Utf8ToUtf16(waitingFor));
    throw GaveUp(std::string(waitingFor));
}

void DesktopUser::Check(uint32_t error, std::string_view what) {
    if (error == ERROR_SUCCESS) return;
    if (error == ERROR_TIMEOUT) GiveUp(what);
    GiveUp(std::string(what) + " (" + Desktop::ErrorText(error) + ")");
}

void DesktopUser::WaitUntil(const std::function<bool(const std::vector<Desktop::Window>&)>& condition,
                            std::string_view waitingFor, std::chrono::milliseconds wait) {
    WaitFor(condition, waitingFor, WaitOf(wait));
}

void DesktopUser::LookOnUntil(const std::function<bool(const std::vector<Desktop::Window>&)>& condition,
                              std::string_view waitingFor, std::chrono::milliseconds duration) {
    WaitFor(condition, waitingFor, duration);
}

void DesktopUser::WaitForProgram(std::u16string_view program, std::chrono::milliseconds wait) {
    if (ProgramRunsOnThisMachine(program)) return;
    Say("waiting for", std::u16string(program) + u" to start");
    const std::string waitingFor = Utf16ToUtf8(program) + " to start (it is not running)";
    // A program with no window yet tells the desktop nothing: its process is looked for.
    const auto deadline = std::chrono::steady_clock::now() + WaitOf(wait);
    while (!ProgramRunsOnThisMachine(program)) {
        if (m_stop.stop_requested()) throw Stopped(waitingFor);
        if (std::chrono::steady_clock::now() >= deadline) GiveUp(waitingFor);
        std::this_thread::sleep_for(kProgramLook);
    }
}

void DesktopUser::WaitFor(const std::function<bool(const std::vector<Desktop::Window>&)>& condition,
                          std::string_view waitingFor, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        // A user that may be stopped waits in slices, looking at its stop
        // between them; the condition is looked at first in each.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        left = std::max(left, 0ms);
        const uint32_t error = Desktop::WaitUntil(condition, m_stop.stop_possible() ? std::min(left, kStopLook) : left);
        if (error == ERROR_SUCCESS) return;
        if (error != ERROR_TIMEOUT) Check(error, waitingFor);
        if (m_stop.stop_requested()) throw Stopped(std::string(waitingFor));
        if (std::chrono::steady_clock::now() >= deadline) GiveUp(waitingFor);
    }
}

Desktop::Window DesktopUser::WaitForDialog(std::u16string_view title, int id, std::string_view name,
                                           std::chrono::milliseconds wait) {
    return WaitForWindow([&](const Desktop::Window& window) { return window.title == title; }, id, name, wait);
}

Desktop::Window DesktopUser::WaitForWindow(const std::function<bool(const Desktop::Window&)>& matches, int id,
                                           std::string_view name, std::chrono::milliseconds wait) {
    Desktop::Window found;
    WaitUntil(
        [&](const std::vector<Desktop::Window>& windows) {
            // The list holds the top of the z-order first.
            for (const auto& window : windows) {
                if (window.shown && matches(window) && (id == 0 || window.Find(id))) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        name, wait);
    return found;
}

void DesktopUser::WaitForClose(uint64_t window, std::string_view name, std::chrono::milliseconds wait) {
    Check(Desktop::WaitForClose(window, WaitOf(wait)), name);
}

Desktop::Window DesktopUser::Look(uint64_t window) {
    // A person reads a window once it has handled the input it was given:
    // a click posted to it is handled after a look sent to it would be.
    const std::string what = "a look at window " + std::to_string(window);
    Check(Desktop::WaitForIdle(window), what);
    Desktop::Window described;
    Check(Desktop::Describe(window, described), what);
    return described;
}

void DesktopUser::SayDialog(const Desktop::Window& dialog, const std::vector<int>& controls) {
    Say("window", dialog.title);
    for (int id : controls) {
        const Desktop::Control* control = dialog.Find(id);
        Say("text " + std::to_string(id), control ? control->text : std::u16string());
    }
}

void DesktopUser::Press(uint64_t window, int id, std::chrono::milliseconds wait) {
    const std::string button = "button " + std::to_string(id);
    std::u16string text;
    bool gone = false;
    WaitUntil(
        [&](const std::vector<Desktop::Window>& windows) {
            const Desktop::Window* listed = WindowListed(windows, window);
            const Desktop::Control* control = listed ? listed->Find(id) : nullptr;
            gone = listed == nullptr;
            if (control) text = control->text;
            return gone || (control && control->shown && control->enabled);
        },
        button, wait);
    if (gone) GiveUp(button + " (its window has closed)");
    Say("click " + std::to_string(id), text);
    // A click that ends its program (OK on the last dialog) may take the
    // window with it before the answer comes: the window went as clicked.
    const uint32_t clicked = Desktop::Click(window, id);
    if (clicked != ERROR_INVALID_WINDOW_HANDLE) Check(clicked, "a click on " + button);
}

void DesktopUser::Picture(uint64_t window, std::string_view name) {
    Picture(name, [&](const std::filesystem::path& path) {
        // The picture shows what the window's thread has drawn once it has
        // handled what was posted to it.
        Desktop::WaitForIdle(window);
        return Desktop::SaveWindowPng(window, path);
    }, "picture");
    if (m_screenToo) Picture(std::string(name) + "-screen", SaveSettledScreenPng, "screen");
}

void DesktopUser::PictureOfScreen(std::string_view name) { Picture(name, SaveSettledScreenPng, "picture"); }

void DesktopUser::PictureOfTray(std::string_view name) { Picture(name, Desktop::SaveTrayPng, "picture"); }

void DesktopUser::Picture(std::string_view name, const std::function<uint32_t(const std::filesystem::path&)>& save,
                          std::string_view said) {
    if (!m_pictures) return;
    const std::filesystem::path path = *m_pictures / (m_program + "-" + std::string(name) + ".png");
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const uint32_t error = save(path);
    if (error == ERROR_SUCCESS) {
        Say(said, Utf8ToUtf16(path.string()));
        return;
    }
    // The system's word on the file, when it has one, tells why better than the desktop's.
    std::string why = WhyPictureUnwritable(path);
    if (why.empty()) why = Desktop::ErrorText(error);
    Say("no " + std::string(said), Utf8ToUtf16(std::string(name) + " (" + why + ")"));
}
