// The supplies ordering program's application object: at start it finds the
// first local printer of a known model, reads its pack state and unit code,
// reads the phone list, builds the web order address and shows the order
// dialog; when the dialog closes, the program ends.
#pragma once

#include "Platform/ui/afx/AfxWin.h"

class COrderSuppliesApp : public CWinApp {
public:
    COrderSuppliesApp() = default;
    // Always FALSE: the dialog is the whole program.
    BOOL InitInstance() override;
    // The message map: the help command goes to the framework's help handler.
    BOOL OnCmdMsg(UINT id) override;
};
