// The static control: text, pictures (bitmap or icon), rectangles, frames and lines.
#include <utility>

#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Controls.h"
#include "Platform/ui/DrawnControl.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// Per-control state. The destructor frees the bitmap and icon only when their ownership flags are
// set, and those flags are set only through the UiCore::Take functions.
class StaticData final : public ControlData {
public:
    ~StaticData() override {
        if (m_ownsImage && m_image) DeleteObject(m_image);
        if (m_ownsIcon && m_icon) DestroyIcon(m_icon);
    }
    HFONT m_font = nullptr;
    HBITMAP m_image = nullptr;
    bool m_ownsImage = false;  // loaded from the template by the dialog manager
    HICON m_icon = nullptr;
    bool m_ownsIcon = false;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// A picture static takes the size of its picture unless told to keep its own.
void FitToPicture(HWND hwnd, SIZE picture) {
    // With either style the control keeps its own size. Otherwise the window is sized so its
    // client area matches the picture. For example, a window 40 wide whose client area is 34 has a
    // 6-pixel frame, so a 32-wide icon makes the window 38 wide.
    if (StyleOf(hwnd) & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) return;
    RECT window{}, client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    const LONG frameX = (window.right - window.left) - client.right;
    const LONG frameY = (window.bottom - window.top) - client.bottom;
    SetWindowPos(hwnd, nullptr, 0, 0, picture.cx + frameX, picture.cy + frameY,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FitToImage(HWND hwnd, HBITMAP image) {
    BITMAP bm{};
    if (image && GetObjectW(image, sizeof(bm), &bm)) FitToPicture(hwnd, SIZE{bm.bmWidth, bm.bmHeight});
}

// With no StaticData the icon is neither stored nor returned. The ownership flag is overwritten
// along with the handle, so freeing the previous icon is left to the caller.
HICON SetIcon(HWND hwnd, HICON icon, bool owned) {
    auto d = UiCore::ControlState<StaticData>(hwnd);
    if (!d) return nullptr;
    // A replaced icon goes back to the caller, as a replaced bitmap does.
    HICON previous = std::exchange(d->m_icon, icon);
    d->m_ownsIcon = owned;
    SIZE size{};
    if (icon && GetIconSize(icon, &size)) FitToPicture(hwnd, size);
    InvalidateRect(hwnd, nullptr, TRUE);
    return previous;
}

// For a centred icon, a client area 100 wide and an icon 32 wide give x = 34. A picture larger
// than the client area gives a negative offset and is clipped evenly on both sides.
void DrawIconIn(HDC dc, HICON icon, const RECT& client, bool centre) {
    SIZE size{};
    if (!icon || !GetIconSize(icon, &size)) return;
    const int x = centre ? (client.right - size.cx) / 2 : 0;
    const int y = centre ? (client.bottom - size.cy) / 2 : 0;
    DrawIconEx(dc, x, y, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
}

// Storing, sizing and repainting follow the same steps as SetIcon. FitToImage does nothing for a
// null or unreadable handle, so clearing the image leaves the size unchanged.
HBITMAP SetImage(HWND hwnd, HBITMAP image, bool owned) {
    auto d = UiCore::ControlState<StaticData>(hwnd);
    if (!d) return nullptr;
    HBITMAP previous = d->m_image;
    // A replaced bitmap goes back to the caller, who owns it from then on.
    d->m_image = image;
    d->m_ownsImage = owned;
    FitToImage(hwnd, image);
    InvalidateRect(hwnd, nullptr, TRUE);
    return previous;
}

// The bitmap is selected out again before DeleteDC so that it is not left inside a deleted memory
// DC.
void DrawBitmap(HDC dc, HBITMAP image, const RECT& client, bool centre) {
    BITMAP bm{};
    if (!image || !GetObjectW(image, sizeof(bm), &bm)) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, image);
    const int x = centre ? (client.right - bm.bmWidth) / 2 : 0;
    const int y = centre ? (client.bottom - bm.bmHeight) / 2 : 0;
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

// Rectangle, frame, etched and owner-drawn types return before the background brush is applied.
// Only bitmap, icon and text types are filled with the WM_CTLCOLORSTATIC brush first.
void Paint(HWND hwnd, HDC dc, StaticData& d) {
    const DWORD style = StyleOf(hwnd);
    const DWORD type = style & SS_TYPEMASK;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    switch (type) {
    case SS_BLACKRECT: FillRect(dc, &rc, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYRECT: FillRect(dc, &rc, GetSysColorBrush(COLOR_3DSHADOW)); return;
    case SS_WHITERECT: FillRect(dc, &rc, GetSysColorBrush(COLOR_3DHIGHLIGHT)); return;
    case SS_BLACKFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DHIGHLIGHT)); return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &rc, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT); return;
    case SS_OWNERDRAW: {
        // A static has a single item, so itemID is 0 and the whole control is always requested.
        // The disabled state comes from WS_DISABLED.
        DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE,
                           (style & WS_DISABLED) ? ODS_DISABLED : 0u, hwnd, dc, rc, 0};
        SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    default: break;
    }
    HBRUSH brush = UiCore::ControlBrush(hwnd, WM_CTLCOLORSTATIC, dc);
    if (brush) FillRect(dc, &rc, brush);
    if (type == SS_BITMAP) {
        DrawBitmap(dc, d.m_image, rc, (style & SS_CENTERIMAGE) != 0);
        return;
    }
    if (type == SS_ICON) {
        DrawIconIn(dc, d.m_icon, rc, (style & SS_CENTERIMAGE) != 0);
        return;
    }
    // Without a font set on the control, the stock system font is used.
    HGDIOBJ oldFont = SelectObject(dc, d.m_font ? d.m_font : GetStockObject(SYSTEM_FONT));
    if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT format = DT_EXPANDTABS;
    switch (type) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: break;
    default: format |= DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // SS_CENTERIMAGE on a text static forces one vertically centred line, overriding any word
    // wrapping chosen above.
    if (style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
    const std::u16string text = StoredText(hwnd);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
    SelectObject(dc, oldFont);
}

}  // namespace

namespace UiCore {

// The control takes ownership of the new bitmap. The previous one is deleted here whether or not
// the control owned it.
void TakeStaticImage(HWND control, HBITMAP bitmap) {
    HBITMAP previous = SetImage(control, bitmap, true);
    if (previous) DeleteObject(previous);
}

void TakeStaticIcon(HWND control, HICON icon) {
    HICON previous = SetIcon(control, icon, true);
    if (previous) DestroyIcon(previous);
}

}  // namespace UiCore

LRESULT CALLBACK StaticControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto d = UiCore::ControlState<StaticData>(hwnd);
    // Messages that arrive before the control's state exists go straight to the default procedure.
    if (!d) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT: {
        // The default procedure stores the text first, so the repaint it triggers draws the new
        // text.
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    case STM_SETIMAGE:
        if (wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(SetImage(hwnd, reinterpret_cast<HBITMAP>(lParam), false));
        // Image types other than bitmap and icon change nothing and return 0.
        if (wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(SetIcon(hwnd, reinterpret_cast<HICON>(lParam), false));
        return 0;
    case STM_GETIMAGE:
        if (wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(d->m_image);
        if (wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(d->m_icon);
        return 0;
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(SetIcon(hwnd, reinterpret_cast<HICON>(wParam), false));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(d->m_icon);
    case WM_LBUTTONUP:
        // A click is reported to the parent as STN_CLICKED only with SS_NOTIFY.
        if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
        return 0;
    default:
        // Painting, the font messages and everything else go to DrawnControlMessage, which is
        // given the control's font and this painter.
        return DrawnControlMessage(hwnd, message, wParam, lParam, d->m_font,
                                   [&](HDC dc, const PAINTSTRUCT&) { Paint(hwnd, dc, *d); });
    }
}
