// Bold control fonts.
#include "Apps/QRNTPA/BoldFont.h"

#include "Common/Headers/BannerDialog.h"

void MakeControlBold(CWnd& dialog, int controlId, CFont& bold) {
    CWnd* control = dialog.GetDlgItem(controlId);
    if (!control) return;
    // A copy of the control's current font in which only the weight changes, so face and size stay
    // as they were.
    LOGFONTW font = ControlLogFont(*control);
    font.lfWeight = FW_BOLD;
    // Frees any font from an earlier call so the same CFont can be reused; if creation fails the
    // control keeps its old font.
    bold.DeleteObject();
    if (bold.CreateFontIndirect(&font)) control->SetFont(&bold);
}
