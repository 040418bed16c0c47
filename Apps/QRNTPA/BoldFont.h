// Bold texts of the program's dialogs: a copy of the control's font with
// weight 700, set as the control's font and kept as long as the dialog.
#pragma once

#include "Platform/ui/afx/AfxWin.h"

// Nothing happens when the dialog has no such control.
void MakeControlBold(CWnd& dialog, int controlId, CFont& bold);
