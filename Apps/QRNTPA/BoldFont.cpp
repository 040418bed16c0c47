// Bold control fonts.
#include "Apps/QRNTPA/BoldFont.h"

void MakeControlBold(CWnd& dialog, int controlId, CFont& bold) {
    CWnd* control = dialog.GetDlgItem(controlId);
    if (!control) return;
    LOGFONTW font{};
    CFont* current = control->GetFont();
    if (!current || !current->GetLogFont(&font)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfWeight = FW_BOLD;
    bold.DeleteObject();
    if (bold.CreateFontIndirect(&font)) control->SetFont(&bold);
}
