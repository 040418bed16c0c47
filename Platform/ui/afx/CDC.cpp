// The framework's device contexts.
#include "Platform/ui/afx/CDC.h"

#include <utility>

#include "Platform/ui/afx/AfxTempMaps.h"
#include "Platform/ui/afx/CWnd.h"

namespace {

// The temp map's setter. Wrap passes the real HDC here, and Clear passes a null one, so a freed
// wrapper holds no handle when its destructor runs.
void SetDc(CDC& dc, HDC hdc) { dc.m_hDC = hdc; }

}  // namespace

// Only a DC made by CreateCompatibleDC or taken by Attach is deleted here. A wrapper from
// FromHandle or a detached object leaves its handle alone.
CDC::~CDC() {
    if (m_owned) DeleteDC();
}

CDC* CDC::FromHandle(HDC hdc) { return AfxTemp::MapFor<CDC, HDC, &SetDc>().Wrap(hdc); }

// A null dc makes the new DC compatible with the screen. The new DC is created first, so on
// failure the object keeps its old handle and ownership.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
    HDC made = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    if (!made) return FALSE;
    if (m_owned) DeleteDC();
    m_hDC = made;
    m_owned = true;
    return TRUE;
}

// The member is cleared before the system call, so the object never holds a deleted handle. Called
// with no handle, it returns FALSE.
BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    m_owned = false;
    return ::DeleteDC(std::exchange(m_hDC, nullptr));
}

BOOL CDC::Attach(HDC hdc) {
    if (!hdc) return FALSE;
    m_hDC = hdc;
    m_owned = true;
    return TRUE;
}

// Gives up ownership along with the handle, so the destructor will not delete a DC the caller now
// holds.
HDC CDC::Detach() {
    m_owned = false;
    return std::exchange(m_hDC, nullptr);
}

// Wraps the previously selected object according to its type. A null return means either the
// selection failed or the old object is of a type with no wrapper class here.
CGdiObject* CDC::SelectObject(CGdiObject* object) {
    HGDIOBJ old = ::SelectObject(m_hDC, object ? object->m_hObject : nullptr);
    if (!old) return nullptr;
    switch (::GetObjectType(old)) {
    case OBJ_BITMAP: return CBitmap::FromHandle(static_cast<HBITMAP>(old));
    case OBJ_BRUSH: return CBrush::FromHandle(static_cast<HBRUSH>(old));
    case OBJ_PEN: return CPen::FromHandle(static_cast<HPEN>(old));
    case OBJ_FONT: return CFont::FromHandle(static_cast<HFONT>(old));
    default: return nullptr;
    }
}

// These typed overloads trust that the old object has the same type as the new one, so they wrap
// it without calling GetObjectType.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    HGDIOBJ old = ::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr);
    return old ? CBitmap::FromHandle(static_cast<HBITMAP>(old)) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    HGDIOBJ old = ::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr);
    return old ? CBrush::FromHandle(static_cast<HBRUSH>(old)) : nullptr;
}

CPen* CDC::SelectObject(CPen* pen) {
    HGDIOBJ old = ::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr);
    return old ? CPen::FromHandle(static_cast<HPEN>(old)) : nullptr;
}

CFont* CDC::SelectObject(CFont* font) {
    HGDIOBJ old = ::SelectObject(m_hDC, font ? font->m_hObject : nullptr);
    return old ? CFont::FromHandle(static_cast<HFONT>(old)) : nullptr;
}

// An unknown stock index gives a null from GetStockObject. Nothing is selected then, and nullptr
// is returned.
CGdiObject* CDC::SelectStockObject(int index) {
    HGDIOBJ stock = ::GetStockObject(index);
    HGDIOBJ old = stock ? ::SelectObject(m_hDC, stock) : nullptr;
    if (!old) return nullptr;
    switch (::GetObjectType(old)) {
    case OBJ_BRUSH: return CBrush::FromHandle(static_cast<HBRUSH>(old));
    case OBJ_PEN: return CPen::FromHandle(static_cast<HPEN>(old));
    case OBJ_FONT: return CFont::FromHandle(static_cast<HFONT>(old));
    default: return nullptr;
    }
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? HBRUSH(*brush) : nullptr); }

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    // As the framework does it, the DC keeps `color` as its background colour.
    ::SetBkColor(m_hDC, color);
    // A new brush is created for each call and deleted straight after filling, so nothing is left
    // behind.
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, rect, brush);
    ::DeleteObject(brush);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, brush ? HBRUSH(*brush) : nullptr); }

BOOL CDC::Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }

BOOL CDC::MoveTo(int x, int y) { return ::MoveToEx(m_hDC, x, y, nullptr); }

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }

// A null src passes a null source DC through, which only works for raster operations that do not
// read from a source.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, xSrc, ySrc, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, xSrc, ySrc, srcWidth, srcHeight, rop);
}

COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

COLORREF CDC::SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }

COLORREF CDC::SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }

int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }

// The length is passed explicitly, so the text need not end in a zero.
BOOL CDC::TextOut(int x, int y, const CString& text) { return ::TextOutW(m_hDC, x, y, text, text.GetLength()); }

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format);
}

int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

int CDC::SaveDC() { return ::SaveDC(m_hDC); }

BOOL CDC::RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }

// BeginPaint validates the update region and fills m_ps. The matching EndPaint is in the
// destructor, so the DC should live only for one WM_PAINT.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // Clears the handle after EndPaint, so the base ~CDC, which runs next, has no paint DC to
    // delete.
    m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(m_hWnd); }

CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, m_hDC);
    // As in CPaintDC, the handle is given back with ReleaseDC and then cleared, so ~CDC does not
    // delete it.
    m_hDC = nullptr;
}
