// The test print program's application object: it runs the main dialog
// modally and ends the program when the dialogs are done.
#pragma once

#include "Platform/ui/afx/AfxWin.h"

class CTestPageApp : public CWinApp {
public:
    CTestPageApp() = default;
    BOOL InitInstance() override;
};
