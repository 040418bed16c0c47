// The look every dialog of the programs shares: a white client area, a blue
// band down the left edge and, when asked for, the program's logo (bitmap 128
// of its own resources) near the top of the band; plus the helpers that put
// language strings into controls and titles.
#pragma once

#include "Platform/ui/afx/AfxWin.h"

class BannerDialog : public CDialog {
public:
    // `drawBitmap` non-zero draws the logo.
    BannerDialog(UINT templateId, CWnd* parent, int drawBitmap);
    ~BannerDialog() override;

    // Sets child control `controlId` to language string `stringId`; nothing
    // when the dialog has no such control.
    void SetControlText(int controlId, UINT stringId);

    // The background: white client area, the band, the logo. Dialogs that
    // handle WM_ERASEBKGND themselves call it too.
    void PaintBackground(CDC* dc);

    static constexpr COLORREF kBandColor = RGB(0, 115, 198);
    static constexpr int kBandWidth = 48;
    static constexpr UINT kLogoBitmap = 128;
    static constexpr int kLogoCentre = 50;
    static constexpr int kLogoTop = 12;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    // The application's dialog brush and text colour, as the framework's
    // grey-control answer gives them.
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    int m_drawBitmap;
};

// The same as BannerDialog::SetControlText for any window; nothing for a null window.
void SetControlTextFromResource(CWnd* window, int controlId, UINT stringId);
// Sets the window's own text (its title) to the language string; nothing for a null window.
void SetWindowTextFromResource(CWnd* window, UINT stringId);
// The control's font, or the default GUI font when it has none: the start
// of the bold and underlined copies the dialogs make of a control's font.
LOGFONTW ControlLogFont(CWnd& control);
