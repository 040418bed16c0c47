// A program with one dialog-like window (its title the first argument) for
// the desktop's cross-process tests. Its controls: button 1 "Press" (each
// click sets static 2 to "Pressed N"), check box 3, edit 4, combo box 5
// (Red, Green, Blue). It writes a line to standard output for each thing
// that reaches it: "ready" once the window is up, "pressed N", "key down
// VK" / "key up VK", "closed" when its window is gone. It takes commands
// on standard input, one a line, performed on the window's thread:
//   front    brings its window to the front (SetForegroundWindow)
//   send VK  presses and releases key VK through SendInput ("sent")
//   stall    the window's thread stops taking messages ("stalled") until
//   release  closes the window; the thread then takes messages again
//   quit     ends the program
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/base/Utf.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/KeyboardInput.h"
#include "Platform/ui/WinUser.h"

namespace {

constexpr UINT kCommand = WM_APP + 1;  // lParam: a std::string* the window thread deletes
constexpr int kPress = 1, kPressed = 2, kBox = 3, kEdit = 4, kColours = 5;

std::mutex g_lock;
std::condition_variable g_released;
bool g_release = false;  // guarded by g_lock
int g_presses = 0;       // the window thread's

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Stall(HWND hwnd) {
    Say("stalled");
    {
        std::unique_lock lock(g_lock);
        g_released.wait(lock, [] { return g_release; });
    }
    DestroyWindow(hwnd);
}

void Perform(HWND hwnd, const std::string& command) {
    if (command == "front") {
        SetForegroundWindow(hwnd);
    } else if (command.rfind("send ", 0) == 0) {
        const WORD vk = static_cast<WORD>(std::atoi(command.c_str() + 5));
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = vk;
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
        Say("sent");
    } else if (command == "stall") {
        Stall(hwnd);
    } else if (command == "quit") {
        PostQuitMessage(0);
    }
}

LRESULT CALLBACK ChildWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(static_cast<DWORD>(wParam)) == kPress && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
            const std::string text = "Pressed " + std::to_string(++g_presses);
            SetDlgItemTextW(hwnd, kPressed, Utf8ToUtf16(text).c_str());
            Say("pressed " + std::to_string(g_presses));
        }
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        Say(std::string(message == WM_KEYDOWN ? "key down " : "key up ") + std::to_string(wParam));
        return 0;
    case kCommand: {
        std::unique_ptr<std::string> command(reinterpret_cast<std::string*>(lParam));
        Perform(hwnd, *command);
        return 0;
    }
    case WM_DESTROY:
        Say("closed");
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HWND MakeControl(HWND parent, const char16_t* cls, const char16_t* text, DWORD style, int id, int x, int y) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, 120, 24, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const std::u16string title = Utf8ToUtf16(argc > 1 ? argv[1] : "Desktop test");
    HWND hwnd = CreateWindowWithProcW(0, &ChildWindow, title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                      100, 80, 320, 240, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return 1;
    MakeControl(hwnd, u"Button", u"Press", BS_PUSHBUTTON, kPress, 10, 10);
    MakeControl(hwnd, u"Static", u"Not pressed", 0, kPressed, 140, 10);
    MakeControl(hwnd, u"Button", u"Box", BS_AUTOCHECKBOX, kBox, 10, 40);
    MakeControl(hwnd, u"Edit", u"", WS_BORDER, kEdit, 10, 70);
    HWND colours = MakeControl(hwnd, u"ComboBox", u"", CBS_DROPDOWNLIST, kColours, 10, 100);
    for (const char16_t* colour : {u"Red", u"Green", u"Blue"})
        SendMessageW(colours, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
    Say("ready");

    std::thread([hwnd] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "release") {
                std::lock_guard lock(g_lock);
                g_release = true;
                g_released.notify_all();
                continue;
            }
            if (!PostMessageW(hwnd, kCommand, 0, reinterpret_cast<LPARAM>(new std::string(line)))) break;
        }
    }).detach();

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
