// The window procedures of the built-in controls and what they share.
#pragma once

#include <string>

#include "Platform/ui/UiTypes.h"

LRESULT CALLBACK ButtonControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A control of a class not built yet: a plain window that keeps its text.
LRESULT CALLBACK GenericControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Sends WM_COMMAND with the control's id and `code` to its parent.
void NotifyParent(HWND control, WORD code);
// The window's text as stored.
std::u16string StoredText(HWND hwnd);
