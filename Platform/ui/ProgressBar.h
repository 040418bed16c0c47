// The progress bar control ("msctls_progress32"): a sunken bar filled from
// the left in proportion to its position within its range (0..100 unless
// set). Positions outside the range are held at its ends.
#pragma once

#include <string_view>

#include "Platform/ui/UiTypes.h"

inline constexpr std::u16string_view kProgressClass = u"msctls_progress32";

constexpr DWORD PBS_SMOOTH = 0x01;

constexpr UINT PBM_SETRANGE = WM_USER + 1;    // lParam: MAKELPARAM(low, high); answers the old range
constexpr UINT PBM_SETPOS = WM_USER + 2;      // answers the old position
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;  // wParam low, lParam high
constexpr UINT PBM_GETRANGE = WM_USER + 7;    // wParam TRUE: the low end, else the high end
constexpr UINT PBM_GETPOS = WM_USER + 8;

LRESULT CALLBACK ProgressBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
