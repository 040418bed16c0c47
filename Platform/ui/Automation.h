// Headless automation for tests (and a running program's automation
// interface): find windows, read their controls, click, type, wait for
// messages and render windows to bitmaps or PNG files.
//
// Everything here acts the way a user would: a click goes to the button's
// thread as a posted message, so it is handled by that thread's message loop
// (a modal loop included), and a hidden or disabled control can't be clicked.
// Waits are bounded in real time, so a test fails instead of hanging; they
// wait for the windows' state to change, never for time to pass.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ui/UiTypes.h"

namespace Automation {

inline constexpr std::chrono::milliseconds kDefaultWait{10'000};

// A top-level window with exactly this title (the newest first), or null.
HWND FindTopWindow(std::u16string_view title);
// Waits until a visible top-level window with this title exists.
HWND WaitForTopWindow(std::u16string_view title, std::chrono::milliseconds realTimeout = kDefaultWait);
// The control with this id among the window's descendants, or null.
HWND FindControl(HWND window, int id);

// The window's text as stored; no message goes to the window.
std::u16string Text(HWND hwnd);
std::u16string ControlText(HWND window, int id);
// A combo box's item, read at the length the combo reports for it; empty
// when there is no such item. ComboItems: every item in order.
std::u16string ComboItemText(HWND combo, int index);
std::vector<std::u16string> ComboItems(HWND combo);
bool IsShown(HWND hwnd);
bool IsEnabled(HWND hwnd);

// Clicks a button (or a static that notifies): FALSE when it is missing,
// hidden or disabled.
BOOL Click(HWND control);
BOOL ClickControl(HWND window, int id);
// A key pressed and released on the window (Escape and Enter reach a dialog's loop).
BOOL PressKey(HWND hwnd, WORD virtualKey);
// The close box of a top-level window.
BOOL PressCloseBox(HWND hwnd);
// Types text into a control, one character message at a time.
BOOL TypeText(HWND control, std::u16string_view text);

// Waits until `condition` holds, looking again after every change of the
// windows' state; the condition may call anything (no lock is held).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds realTimeout = kDefaultWait);

// Waits until the window's thread is blocked waiting for input, with
// nothing left in its queue to handle; false at once when the window is gone.
bool WaitForIdle(HWND hwnd, std::chrono::milliseconds realTimeout = kDefaultWait);

// Counts the messages delivered to a window (or to any window, with null),
// from the moment it is made.
class MessageSpy {
public:
    MessageSpy(HWND hwnd, UINT message);
    ~MessageSpy();
    MessageSpy(const MessageSpy&) = delete;
    MessageSpy& operator=(const MessageSpy&) = delete;

    size_t Count() const;
    std::vector<MSG> Seen() const;
    // Waits until at least `count` such messages were delivered.
    bool WaitFor(size_t count, std::chrono::milliseconds realTimeout = kDefaultWait);

    HWND m_hwnd;
    UINT m_message;
    std::vector<MSG> m_seen;  // guarded by the hub mutex
};

// Paints the window and its visible controls now (on the window's thread)
// and copies its client area into a new bitmap; null when the window is gone.
HBITMAP Render(HWND hwnd, std::chrono::milliseconds realTimeout = kDefaultWait);
// The same, drawn into `target` (a memory DC, say) with the client area's corner at (x, y).
BOOL RenderTo(HWND hwnd, HDC target, int x = 0, int y = 0);
BOOL SaveToPng(HWND hwnd, const std::filesystem::path& path);

// For the window layer: wakes automation waits after a change of state, and
// waits (hub mutex held by `lock`) until `ready` holds or real time runs out.
void NotifyChange();
bool WaitLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds realTimeout,
                const std::function<bool()>& ready);

}  // namespace Automation
