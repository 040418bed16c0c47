// Synthesised keyboard input: SendInput puts key presses into the input
// stream of the desktop, where the foreground window hears them as
// WM_KEYDOWN and WM_KEYUP, whichever program owns it (the machine's desktop
// endpoint hands them to that program). A process without a desktop
// endpoint hands them to its own foreground window.
#pragma once

#include "Platform/ui/UiTypes.h"

constexpr WORD VK_F11 = 0x7A;

constexpr DWORD INPUT_MOUSE = 0;
constexpr DWORD INPUT_KEYBOARD = 1;
constexpr DWORD INPUT_HARDWARE = 2;

constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr DWORD KEYEVENTF_UNICODE = 0x0004;
constexpr DWORD KEYEVENTF_SCANCODE = 0x0008;

struct KEYBDINPUT {
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct INPUT {
    DWORD type;  // INPUT_KEYBOARD is the only kind this desktop takes
    KEYBDINPUT ki;
};
using LPINPUT = INPUT*;

// Puts the keyboard events among `inputs` into the input stream, in order;
// answers how many were put. 0 with ERROR_INVALID_PARAMETER for a wrong
// `size` or a null array; a non-keyboard event ends the run there.
UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size);
