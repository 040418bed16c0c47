// The framework's progress bar: a CWnd over a "msctls_progress32" control.
#pragma once

#include "Platform/ui/ProgressBar.h"
#include "Platform/ui/afx/CWnd.h"

class CProgressCtrl : public CWnd {
public:
    void SetRange(short low, short high) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(low), static_cast<WORD>(high))); }
    int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
    int GetPos() { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};
