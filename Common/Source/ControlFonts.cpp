// Bold control fonts.
#include "Common/Headers/ControlFonts.h"

#include "Common/Headers/BannerDialog.h"

// Copies the control's font description, forces bold weight and optionally underline.
bool CreateBoldFontOf(CWnd& control, CFont& bold, Underlined underlined) {
    LOGFONTW font = ControlLogFont(control);
    font.lfWeight = FW_BOLD;
    if (underlined == Underlined::eYes) font.lfUnderline = TRUE;
    // Deleting first lets the same CFont be rebuilt on a later call.
    bold.DeleteObject();
    return bold.CreateFontIndirect(&font) != FALSE;
}

void MakeControlBold(CWnd& dialog, int controlId, CFont& bold) {
    CWnd* control = dialog.GetDlgItem(controlId);
    // Nothing changes when the control id is missing or font creation fails.
    if (control && CreateBoldFontOf(*control, bold)) control->SetFont(&bold);
}
