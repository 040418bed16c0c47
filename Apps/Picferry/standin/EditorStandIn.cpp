// Stands in for a photo editor the wizard starts. It records each start as
// one line of <machine root>/C/editor-starts.txt, the fields separated by
// tabs: the program's name as it was started, the host folder it was
// started in, then each argument exactly as it arrived. On a machine with a
// desktop it then shows a window of its own in front, titled with its
// program's file name ("rundll32.exe"), and records each key that window receives as a line of
// <machine root>/C/editor-keys.txt: the program's name as it was started, "down" or "up" and
// the virtual-key code, separated by tabs. It ends when its window is
// closed or the desktop goes away, and at once on a machine without one.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Machine/desktop/DesktopClient.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/ui/WinUser.h"
#include "Platform/ui/WindowPublishing.h"

namespace {

std::string g_program;  // as it was started: the Windows path

// "C:\\WINDOWS\\system32\\rundll32.exe" -> "rundll32.exe".
std::u16string FileName(const std::string& program) {
    return Utf8ToUtf16(program.substr(program.find_last_of("\\/") + 1));
}

void Append(const std::filesystem::path& file, const std::string& line) {
    std::ofstream(file, std::ios::app | std::ios::binary) << line << "\n";
}

LRESULT CALLBACK EditorWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        Append(MachineRoot() / "C" / "editor-keys.txt",
               g_program + (message == WM_KEYDOWN ? "\tdown\t" : "\tup\t") + std::to_string(wParam));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_program = std::filesystem::path(argv[0]).filename().string();
    std::string start = g_program + "\t" + std::filesystem::current_path().string();
    for (int i = 1; i < argc; ++i) start += std::string("\t") + argv[i];
    Append(MachineRoot() / "C" / "editor-starts.txt", start);

    // Without a desktop no key can reach the window.
    std::vector<Desktop::Window> windows;
    if (Desktop::List(windows) != ERROR_SUCCESS) return 0;
    HWND window = CreateWindowWithProcW(0, &EditorWindow, FileName(g_program).c_str(),
                                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 40, 480, 360, nullptr,
                                        nullptr, nullptr, nullptr);
    if (!window) return 1;
    // In front at once: the program that started it sends its keys soon after.
    SetForegroundWindow(window);
    PublishWindowsNow();
    std::thread([window] {
        // Looks on until the desktop stops answering, which no change does.
        Desktop::WaitUntil([](const std::vector<Desktop::Window>&) { return false; }, std::chrono::hours(24));
        PostMessageW(window, WM_CLOSE, 0, 0);
    }).detach();
    // The keys as they come: no characters are made of them.
    for (MSG msg; GetMessageW(&msg, nullptr, 0, 0) > 0;) DispatchMessageW(&msg);
    return 0;
}
