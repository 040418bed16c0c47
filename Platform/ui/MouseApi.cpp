// Mouse capture per thread and the system cursors.
#include "Platform/ui/MouseApi.h"

#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/sync/Thread.h"
#include "Platform/ui/WinUser.h"

namespace {

// One mutex guards the capture map, the shown cursor and the pointer position.
struct MouseState {
    std::mutex lock;
    std::map<DWORD, HWND> capture;  // by thread
    HCURSOR cursor = nullptr;
    POINT position{0, 0};
};

MouseState& State() {
    static NoDestructor<MouseState> state;
    return *state;
}

// The system cursors are fixed objects: a handle is the address of its slot.
constexpr WORD kCursorIds[] = {32512, 32513, 32514, 32515, 32646, 32648, 32649, 32650};
// Each cursor's handle is the address of its slot, so the same id always gives the same handle and
// different ids give different handles; the slot bytes are never read here.
alignas(8) unsigned char g_cursorSlots[std::size(kCursorIds)][8];

// Swaps the thread's capture window; the one that loses it is told.
HWND Exchange(HWND next) {
    // operator[] makes the thread's entry when it is missing; on release the entry is erased, so
    // the map keeps only threads that hold a capture.
    HWND previous = nullptr;
    {
        auto& s = State();
        std::lock_guard guard(s.lock);
        auto& slot = s.capture[GetCurrentThreadId()];
        previous = slot;
        slot = next;
        if (!next) s.capture.erase(GetCurrentThreadId());
    }
    // The message is sent only after the mutex is released, because the window procedure may call
    // back into these functions, which lock the same non-recursive std::mutex. No message goes
    // when the same window takes the capture again or when the old holder is gone.
    if (previous && previous != next && IsWindow(previous))
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(next));
    return previous;
}

}  // namespace

HWND WINAPI SetCapture(HWND hwnd) {
    // A null window answers null without setting an error; a window of another thread is refused
    // as an invalid handle.
    if (!hwnd || !IsWindow(hwnd) || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) {
        if (hwnd) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return Exchange(hwnd);
}

BOOL WINAPI ReleaseCapture() {
    // Always TRUE, even when the thread held no capture.
    Exchange(nullptr);
    return TRUE;
}

HWND WINAPI GetCapture() { return CaptureOfThread(GetCurrentThreadId()); }

HWND CaptureOfThread(DWORD threadId) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.capture.find(threadId);
    if (it == s.capture.end()) return nullptr;
    // A stale entry is erased when it is looked up, not when its window is destroyed.
    if (!IsWindow(it->second)) {
        // A window destroyed while it held the mouse no longer holds it.
        s.capture.erase(it);
        return nullptr;
    }
    return it->second;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    // Only a null instance with an integer id is looked up; string names and other instances fall
    // through to the error.
    if (!instance && name && IS_INTRESOURCE(name))
        for (size_t i = 0; i < std::size(kCursorIds); ++i)
            if (kCursorIds[i] == RESOURCE_ID(name)) return reinterpret_cast<HCURSOR>(g_cursorSlots[i]);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    // std::exchange stores the new cursor and answers the one shown before, null at first.
    return std::exchange(s.cursor, cursor);
}

HCURSOR WINAPI GetCursor() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    return s.cursor;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& s = State();
    std::lock_guard guard(s.lock);
    *point = s.position;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.position = POINT{x, y};
    return TRUE;
}
