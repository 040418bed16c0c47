// Bold texts of the programs' dialogs: a copy of a control's font with
// weight 700 (underlined where asked), kept by the dialog as long as the
// controls that use it.
#pragma once

#include "Platform/ui/afx/AfxWin.h"

enum class Underlined { eNo, eYes };

// Makes `bold` a bold copy of `control`'s font; false when it cannot be made.
bool CreateBoldFontOf(CWnd& control, CFont& bold, Underlined underlined = Underlined::eNo);

// Sets a bold copy of the control's font as its font. Nothing happens when
// the dialog has no such control.
void MakeControlBold(CWnd& dialog, int controlId, CFont& bold);
