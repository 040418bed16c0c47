// Synthesised keyboard input.
#include "Platform/ui/KeyboardInput.h"

#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/ui/WinUser.h"
#include "Platform/ui/WindowActions.h"
#include "Platform/ui/WindowPublishing.h"

UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size) {
    if (size != static_cast<int>(sizeof(INPUT)) || (count && !inputs)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<KeyStroke> keys;
    // Collects keyboard events from the start up to the first event of another type. For example,
    // [key, mouse, key] gives one stroke. Only the virtual key and the key-up flag are kept.
    for (UINT i = 0; i < count && inputs[i].type == INPUT_KEYBOARD; ++i)
        keys.push_back(KeyStroke{inputs[i].ki.wVk, (inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0});
    // When the desktop route fails, the strokes are posted to the foreground window instead. The
    // count is answered either way, even when there is no foreground window.
    if (keys.empty() || SendKeysThroughDesktop(keys)) return static_cast<UINT>(keys.size());
    if (HWND target = GetForegroundWindow()) PostKeyStrokes(target, keys);
    return static_cast<UINT>(keys.size());
}
