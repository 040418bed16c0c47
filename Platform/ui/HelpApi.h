// Help requests of the window layer: F1 in a dialog sends WM_HELP, with a
// HELPINFO naming the window the key was pressed in, to the dialog.
#pragma once

#include "Platform/ui/UiTypes.h"

constexpr UINT WM_HELP = 0x0053;
constexpr WORD VK_F1 = 0x70;

constexpr int HELPINFO_WINDOW = 0x0001;

struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
using LPHELPINFO = HELPINFO*;
