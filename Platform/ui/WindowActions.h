// The actions the desktop sends to this process's windows, performed as a
// user's input arrives: through the automation (Platform/ui/Automation.h)
// on the window's own thread, so that a click is posted as the control's own
// click and a modal loop handles it.
#pragma once

#include <chrono>

#include "Platform/ui/DesktopProtocol.h"

// The longest an action waits for a window's thread to take it.
inline constexpr std::chrono::milliseconds kWindowActionWait{30'000};

// Performs the action; the result carries the action's serial, a Win32
// status (ERROR_INVALID_WINDOW_HANDLE when the window is gone, before or
// while the action waited for its thread; ERROR_NOT_FOUND for a control or
// item it lacks; ERROR_INVALID_STATE for a hidden or disabled one;
// ERROR_NOT_SUPPORTED for a control of another kind; ERROR_TIMEOUT when the
// window's thread did not get to it) and what the action answers.
WindowActionResult PerformWindowAction(const WindowAction& action);

// Puts key strokes into the window's queue as the keyboard does, in order.
BOOL PostKeyStrokes(HWND window, const std::vector<KeyStroke>& keys);
