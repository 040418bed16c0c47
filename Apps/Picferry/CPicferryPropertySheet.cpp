// CPicferryPropertySheet.
#include "Apps/Picferry/CPicferryPropertySheet.h"

#include <vector>

#include "Apps/Picferry/CPicferryApp.h"
#include "Common/Headers/BannerDialog.h"

namespace {

// 0 when the logo did not load or its size cannot be read, so the shift is then just the band.
int LogoWidth(const CBitmap& logo) {
    BITMAP info{};
    return logo.GetSafeHandle() && logo.GetBitmap(&info) ? info.bmWidth : 0;
}

}  // namespace

CPicferryPropertySheet::CPicferryPropertySheet(LPCWSTR title, CWnd* parent, UINT firstPage)
    : CPropertySheet(title, parent, firstPage) {}

BOOL CPicferryPropertySheet::OnInitDialog() {
    // The base dialog is set up first, so the pages and buttons exist before they are moved.
    const BOOL result = CPropertySheet::OnInitDialog();
    m_logo.LoadBitmap(kLogoBitmap);
    // With a 60-pixel-wide logo the sheet grows by 30 plus kBandWidth.
    const int shift = LogoWidth(m_logo) / 2 + kBandWidth;
    // Wider to the left by the band; everything in it moves right by as much.
    RECT sheet{};
    GetWindowRect(&sheet);
    ::SetWindowPos(m_hWnd, nullptr, sheet.left - shift, sheet.top, sheet.right - sheet.left + shift,
                   sheet.bottom - sheet.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children) {
        RECT r{};
        ::GetWindowRect(child, &r);
        // Converted to the sheet's client coordinates, so each child keeps its top and moves right
        // by exactly the shift.
        ScreenToClient(&r);
        ::SetWindowPos(child, nullptr, r.left + shift, r.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    if (CPropertyPage* page = GetActivePage()) {
        // Taken after the shift, in client coordinates, for PlacePage to reuse.
        page->GetWindowRect(&m_pageRect);
        ScreenToClient(&m_pageRect);
    }
    SetWindowTextFromResource(this, kStringCaption);
    return result;
}

void CPicferryPropertySheet::PlacePage(CWnd* page) {
    // A left edge of 0 means no rect was stored, and the page then stays where the framework put
    // it.
    if (m_pageRect.left != 0 && page && page->m_hWnd) page->MoveWindow(&m_pageRect, TRUE);
}

BOOL CPicferryPropertySheet::OnEraseBkgnd(CDC* dc) {
    PaintBackground(dc);
    return TRUE;
}

void CPicferryPropertySheet::PaintBackground(CDC* dc) {
    RECT client{};
    GetClientRect(&client);
    // White first, then the band painted over the left kBandWidth pixels.
    dc->FillRect(&client, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))));
    RECT band{0, 0, kBandWidth, client.bottom};
    CBrush blue(kBandColor);
    dc->FillRect(&band, &blue);
    if (!m_logo.GetSafeHandle()) return;
    BITMAP info{};
    m_logo.GetBitmap(&info);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&m_logo);
    // The logo is centred on x = 50: a 60-pixel logo spans 20 to 80, starting 12 pixels down.
    dc->BitBlt(50 - info.bmWidth / 2, 12, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back before the memory DC is destroyed, so m_logo is not left selected
    // in it.
    memory.SelectObject(old);
}
