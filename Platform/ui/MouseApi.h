// The mouse calls a window uses to follow the pointer: capture (the window
// that hears the mouse while it holds it, one per thread, as on Windows) and
// the cursor shapes of the system.
#pragma once

#include "Platform/ui/UiTypes.h"

constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT HTCLIENT = 1;

// The system's cursors (LoadCursorW with a null instance).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)

// Gives the calling thread's mouse to `hwnd` (a window of this thread);
// answers the window that had it. The window losing it hears WM_CAPTURECHANGED.
HWND WINAPI SetCapture(HWND hwnd);
BOOL WINAPI ReleaseCapture();
// The calling thread's capture window, or null.
HWND WINAPI GetCapture();

// The capture window of another thread, for automation that moves the mouse.
HWND CaptureOfThread(DWORD threadId);

// A system cursor by IDC_* (instance null); the program's own cursors are not
// kept here, so any other instance answers null (ERROR_RESOURCE_NAME_NOT_FOUND).
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Answers the cursor shown before.
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor();

// The pointer's place on the screen; automation moves it.
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);
