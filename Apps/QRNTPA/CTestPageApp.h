// The test print program's application object: it runs the main dialog
// modally and ends the program when the dialogs are done.
#pragma once

#include "Platform/ui/afx/AfxWin.h"

class CTestPageApp : public CWinApp {
public:
    // The help of the installed language, opened at the active dialog's topic.
    CTestPageApp();
    BOOL InitInstance() override;
    // The help command goes to the framework's help handler.
    BOOL OnCmdMsg(UINT id) override;
};
