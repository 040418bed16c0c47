// The programs' painted dialog base.
#include "Common/Headers/BannerDialog.h"

#include "Common/Headers/StResourceString.h"

// Paints a dialog's background itself: white over the client area, a band of kBandColor kBandWidth
// pixels wide down the left edge, and, when the flag is nonzero and the program's resources hold
// kLogoBitmap, that logo centred on kLogoCentre from kLogoTop. Controls take the application's
// dialog colours through OnGrayCtlColor. The free helpers set a control's or window's text from a
// language string that is loaded anew on each call.
BannerDialog::BannerDialog(UINT templateId, CWnd* parent, int drawBitmap)
    : CDialog(templateId, parent), m_drawBitmap(drawBitmap) {}

BannerDialog::~BannerDialog() = default;

void BannerDialog::DoDataExchange(CDataExchange*) {}

BOOL BannerDialog::OnEraseBkgnd(CDC* dc) {
    PaintBackground(dc);
    // Returning TRUE tells Windows the background is erased, so the default erase does not paint
    // over the band and logo.
    return TRUE;
}

HBRUSH BannerDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) { return OnGrayCtlColor(dc, wnd, ctlColor); }

void BannerDialog::PaintBackground(CDC* dc) {
    if (!dc) return;
    RECT client{};
    GetClientRect(&client);
    ::FillRect(dc->GetSafeHdc(), &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    {
        // The brush lives only in this block, so its GDI object is freed before the logo work
        // starts.
        CBrush band(kBandColor);
        const RECT bandRect{client.left, client.top, client.left + kBandWidth, client.bottom};
        dc->FillRect(&bandRect, &band);
    }
    if (!m_drawBitmap) return;
    // The logo comes from the program's own resources; without it the
    // background stays white and blue.
    CBitmap logo;
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(kLogoBitmap), RT_BITMAP);
    // A null handle from LoadBitmapW makes Attach fail, and the background stays white with its
    // band.
    if (!logo.Attach(::LoadBitmapW(module, MAKEINTRESOURCEW(kLogoBitmap)))) return;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return;
    CBitmap* previous = memory.SelectObject(&logo);
    BITMAP size{};
    logo.GetBitmap(&size);
    // A 60-pixel-wide logo starts 30 pixels left of kLogoCentre; the tests find such a logo at x
    // 20..79.
    dc->BitBlt(kLogoCentre - size.bmWidth / 2, kLogoTop, size.bmWidth, size.bmHeight, &memory, 0, 0, SRCCOPY);
    // Putting the first bitmap back into the memory DC means neither the DC nor the logo is
    // destroyed while the logo is still selected.
    memory.SelectObject(previous);
}

void BannerDialog::SetControlText(int controlId, UINT stringId) { SetControlTextFromResource(this, controlId, stringId); }

void SetControlTextFromResource(CWnd* window, int controlId, UINT stringId) {
    if (!window || !window->GetSafeHwnd()) return;
    HWND control = ::GetDlgItem(window->GetSafeHwnd(), controlId);
    if (!control) return;
    ::SetWindowTextW(control, StResourceString(stringId));
}

void SetWindowTextFromResource(CWnd* window, UINT stringId) {
    if (!window || !window->GetSafeHwnd()) return;
    ::SetWindowTextW(window->GetSafeHwnd(), StResourceString(stringId));
}

LOGFONTW ControlLogFont(CWnd& control) {
    LOGFONTW font{};
    CFont* current = control.GetFont();
    if (!current || !current->GetLogFont(&font)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    return font;
}
