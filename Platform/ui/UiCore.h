// Internals shared by the window, message, paint and dialog calls. None of
// these take the hub mutex except where they say so.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "Platform/ui/MessageQueue.h"
#include "Platform/ui/UiTypes.h"
#include "Platform/ui/Window.h"

namespace UiCore {

// Calls the window's procedure on this thread (its owner) and tells the
// automation spies; 0 for a window that is gone.
LRESULT Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Hands `sent` to the queue of thread `owner` and waits for its answer,
// answering messages sent to this thread meanwhile. False when that thread
// has no queue.
bool SendToThread(DWORD owner, const std::shared_ptr<SentMessage>& sent);

// Runs `call` on the thread that owns `hwnd`, waiting at most `realTimeout`
// of real time; false when the window is gone or the thread did not answer.
// `call` must own what it uses: it may run after a time-out.
bool RunOnWindowThread(HWND hwnd, std::function<void()> call, std::chrono::milliseconds realTimeout);

// Calls the thread's CBT hooks, newest first; non-zero stops the action.
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);

// Creates a window with the given procedure; `dialog` makes it a dialog window.
HWND CreateWindowCore(DWORD exStyle, std::u16string_view className, WNDPROC proc, LPCWSTR text, DWORD style, int x,
                      int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                      bool dialog);

// Paints `root` and its visible descendants now, whole, on this thread.
void PaintTreeNow(HWND root);

// Drops what the thread's queue holds for a window being destroyed; hub mutex held.
void ForgetWindowLocked(MessageQueue& queue, HWND hwnd);

// Tells automation spies about a delivered message.
void NotifyDelivered(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The procedures of the built-in control classes, by class name; null when unknown.
WNDPROC FindControlClass(std::u16string_view name);

// The brush a control paints its background with: its parent's answer to
// `message` (WM_CTLCOLORSTATIC...), or the default colours when the parent
// gives no brush. Sets the DC's text and background colours as the answer does.
HBRUSH ControlBrush(HWND control, UINT message, HDC hdc);

// The control state of a window (made on first use); owner thread only.
template <class T>
std::shared_ptr<T> ControlState(HWND hwnd);

// Sets the image a picture static loaded from its template; the static
// deletes it when it is replaced or destroyed.
void TakeStaticImage(HWND control, HBITMAP bitmap);
// The same for an icon static's icon.
void TakeStaticIcon(HWND control, HICON icon);

}  // namespace UiCore

#include "Platform/base/WaitHub.h"

template <class T>
std::shared_ptr<T> UiCore::ControlState(HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = FindWindow(hwnd);
    if (!w) return nullptr;
    if (!w->control) w->control = std::make_shared<T>();
    return std::dynamic_pointer_cast<T>(w->control);
}
