// Synthesised keyboard input.
#include "Platform/ui/KeyboardInput.h"

#include <mutex>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/ui/WinUser.h"

namespace {

std::mutex g_lock;
std::vector<KEYBDINPUT> g_recorded;

}  // namespace

UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size) {
    if (size != static_cast<int>(sizeof(INPUT)) || (count && !inputs)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT put = 0;
    for (; put < count && inputs[put].type == INPUT_KEYBOARD; ++put) {
        const KEYBDINPUT& key = inputs[put].ki;
        {
            std::lock_guard lock(g_lock);
            g_recorded.push_back(key);
        }
        if (HWND target = GetForegroundWindow()) {
            const bool up = (key.dwFlags & KEYEVENTF_KEYUP) != 0;
            PostMessageW(target, up ? WM_KEYUP : WM_KEYDOWN, key.wVk, up ? LPARAM(0xC0000001) : LPARAM(1));
        }
    }
    return put;
}

std::vector<KEYBDINPUT> RecordedKeyboardInput() {
    std::lock_guard lock(g_lock);
    return g_recorded;
}

void ClearRecordedKeyboardInput() {
    std::lock_guard lock(g_lock);
    g_recorded.clear();
}
