// The button control: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons.
#include <vector>

#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Controls.h"
#include "Platform/ui/DrawnControl.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// Side of the square check box and the circle of a radio button, in pixels; PaintCheck draws it at
// the client area's left edge, centered vertically.
constexpr int kBoxSize = 13;
// Pixels between the box and the start of the label text.
constexpr int kTextGap = 4;

// Per-window state of one button. m_check holds a BST_* value (unchecked, checked or
// indeterminate) and only matters for the check kinds. m_pushed is the pressed look set by
// BM_SETSTATE; it is reported by BM_GETSTATE and drawn by PaintPush and the owner-draw state.
class ButtonData final : public ControlData {
public:
    HFONT m_font = nullptr;
    UINT m_check = BST_UNCHECKED;
    bool m_pushed = false;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
// The button kind is the low style bits under BS_TYPEMASK, so every case below compares whole
// kinds, not single flags.
DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsCheckKind(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
           type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// The other automatic radio buttons of this one's group (WS_GROUP starts a group) lose their check.
void UncheckGroup(HWND hwnd) {
    // Siblings are collected in z-order from the parent's first child. A group runs from the
    // nearest WS_GROUP sibling at or before this button up to, but not including, the next
    // WS_GROUP sibling.
    HWND parent = GetParent(hwnd);
    std::vector<HWND> siblings;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) siblings.push_back(h);
    size_t at = 0;
    while (at < siblings.size() && siblings[at] != hwnd) ++at;
    // A window that is not among its parent's children has no group to clear.
    if (at == siblings.size()) return;
    size_t first = at;
    while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP)) --first;
    // Example: siblings A(WS_GROUP) B C D(WS_GROUP) with hwnd C give first 0 and end 3, so A and B
    // are cleared if they are automatic radios. When no sibling has WS_GROUP, the group is every
    // sibling.
    size_t end = at + 1;
    while (end < siblings.size() && !(StyleOf(siblings[end]) & WS_GROUP)) ++end;
    for (size_t i = first; i < end; ++i)
        if (siblings[i] != hwnd && TypeOf(siblings[i]) == BS_AUTORADIOBUTTON)
            SendMessageW(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
}

// The automatic kinds change their own check before the parent hears BN_CLICKED, so a handler
// reading BM_GETCHECK already sees the new state. Plain check boxes and radios leave it to the
// parent.
void Click(HWND hwnd, ButtonData& d) {
    switch (TypeOf(hwnd)) {
    case BS_AUTOCHECKBOX: d.m_check = d.m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    // Three-state cycles unchecked, checked, indeterminate, then back to unchecked (0 to 1 to 2 to
    // 0).
    case BS_AUTO3STATE: d.m_check = (d.m_check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
        d.m_check = BST_CHECKED;
        UncheckGroup(hwnd);
        break;
    default: break;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyParent(hwnd, BN_CLICKED);
}

void DrawCheckMark(HDC dc, const RECT& box, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    // Three one-pixel strokes, each a row lower than the last, make a tick three pixels thick:
    // down from (3,5) to (5,7), then up to (10,2), relative to the box.
    for (int t = 0; t < 3; ++t) {
        MoveToEx(dc, box.left + 3, box.top + 5 + t, nullptr);
        LineTo(dc, box.left + 5, box.top + 7 + t);
        LineTo(dc, box.left + 10, box.top + 2 + t);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawText(HWND hwnd, HDC dc, ButtonData& d, RECT rc, UINT format) {
    HGDIOBJ oldFont = SelectObject(dc, d.m_font ? d.m_font : GetStockObject(SYSTEM_FONT));
    // Only a disabled button gets gray text here; otherwise the text color already set on the DC
    // by the caller or the color message stays.
    if (StyleOf(hwnd) & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const std::u16string text = StoredText(hwnd);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
    SelectObject(dc, oldFont);
}

void PaintCheck(HWND hwnd, HDC dc, ButtonData& d, const RECT& rc) {
    HBRUSH brush = UiCore::ControlBrush(hwnd, WM_CTLCOLORSTATIC, dc);
    if (brush) FillRect(dc, &rc, brush);
    const DWORD type = TypeOf(hwnd);
    // Vertical centering example: a client height of 20 gives a box top of (20 - 13) / 2 = 3 and a
    // bottom of 16.
    RECT box{0, (rc.bottom - kBoxSize) / 2, kBoxSize, (rc.bottom - kBoxSize) / 2 + kBoxSize};
    // The mark is gray both when disabled and when indeterminate, so a three-state box shows its
    // third state as a gray tick.
    const COLORREF mark = GetSysColor((StyleOf(hwnd) & WS_DISABLED) || d.m_check == BST_INDETERMINATE
                                          ? COLOR_GRAYTEXT
                                          : COLOR_WINDOWTEXT);
    if (IsRadio(type)) {
        HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (d.m_check == BST_CHECKED) {
            HBRUSH dot = CreateSolidBrush(mark);
            SelectObject(dc, dot);
            SelectObject(dc, GetStockObject(NULL_PEN));
            // The dot is inset four pixels from the top left and three from the bottom right,
            // leaving the outline ring visible.
            Ellipse(dc, box.left + 4, box.top + 4, box.right - 3, box.bottom - 3);
            SelectObject(dc, oldBrush);
            DeleteObject(dot);
        }
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
    } else {
        RECT inside = box;
        DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(dc, &inside, GetSysColorBrush(COLOR_WINDOW));
        // Any state other than unchecked draws the tick; only its color tells checked from
        // indeterminate.
        if (d.m_check != BST_UNCHECKED) DrawCheckMark(dc, box, mark);
    }
    RECT text{kBoxSize + kTextGap, 0, rc.right, rc.bottom};
    DrawText(hwnd, dc, d, text,
             DT_LEFT | ((StyleOf(hwnd) & BS_MULTILINE) ? DT_WORDBREAK : (DT_VCENTER | DT_SINGLELINE)));
}

void PaintGroup(HWND hwnd, HDC dc, ButtonData& d, const RECT& rc) {
    HBRUSH brush = UiCore::ControlBrush(hwnd, WM_CTLCOLORSTATIC, dc);
    HGDIOBJ oldFont = SelectObject(dc, d.m_font ? d.m_font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, oldFont);
    // The etched frame starts half a text line down, so its top edge runs through the middle of
    // the label.
    RECT frame{rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    const std::u16string text = StoredText(hwnd);
    // A group box without text is only its frame.
    if (text.empty()) return;
    RECT label{8, 0, rc.right - 8, tm.tmHeight};
    RECT measured = label;
    oldFont = SelectObject(dc, d.m_font ? d.m_font : GetStockObject(SYSTEM_FONT));
    // DT_CALCRECT only measures; the label's width is then widened by two pixels but kept inside
    // the frame. That area is filled with the background brush, hiding the frame line behind the
    // text.
    DrawTextW(dc, text.c_str(), -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, oldFont);
    measured.right = std::min(measured.right + 2, label.right);
    if (brush) FillRect(dc, &measured, brush);
    DrawText(hwnd, dc, d, label, DT_LEFT | DT_SINGLELINE);
}

void PaintPush(HWND hwnd, HDC dc, ButtonData& d, RECT rc) {
    UiCore::ControlBrush(hwnd, WM_CTLCOLORBTN, dc);  // asked, as Windows asks, but a push button keeps its face
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    // A default push button gets an extra one-pixel outer frame, and the rest is drawn one pixel
    // further in.
    if (TypeOf(hwnd) == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&rc, -1, -1);
    }
    if (d.m_pushed) {
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
        // While pushed, the button shows a flat shadow frame instead of the raised edge, and its
        // text moves one pixel right and down.
        OffsetRect(&rc, 1, 1);
    } else {
        DrawEdge(dc, &rc, EDGE_RAISED, BF_RECT);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawText(hwnd, dc, d, rc,
             DT_CENTER | ((StyleOf(hwnd) & BS_MULTILINE) ? DT_WORDBREAK : (DT_VCENTER | DT_SINGLELINE)));
}

void Paint(HWND hwnd, HDC dc, ButtonData& d) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    const DWORD type = TypeOf(hwnd);
    // An owner-drawn button paints nothing itself. The parent gets WM_DRAWITEM with the whole
    // client area and the disabled and selected states, synchronously, while the DC is still
    // valid.
    if (type == BS_OWNERDRAW) {
        UINT state = 0;
        if (StyleOf(hwnd) & WS_DISABLED) state |= ODS_DISABLED;
        if (d.m_pushed) state |= ODS_SELECTED;
        DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, state, hwnd, dc, rc, 0};
        SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else if (type == BS_GROUPBOX) {
        PaintGroup(hwnd, dc, d, rc);
    } else if (IsCheckKind(type)) {
        PaintCheck(hwnd, dc, d, rc);
    } else {
        PaintPush(hwnd, dc, d, rc);
    }
}

}  // namespace

LRESULT CALLBACK ButtonControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto d = UiCore::ControlState<ButtonData>(hwnd);
    // Until the control's state exists, every message gets the default handling.
    if (!d) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT: {
        // The default procedure stores the text, and the repaint then shows it, since the label is
        // drawn from the stored text.
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    case BM_GETCHECK:
        return static_cast<LRESULT>(d->m_check);
    case BM_SETCHECK:
        // Only check kinds keep a check. The value is masked to its low two bits, and it repaints
        // only when the value differs.
        if (IsCheckKind(TypeOf(hwnd)) && d->m_check != wParam) {
            d->m_check = static_cast<UINT>(wParam) & 3;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case BM_GETSTATE:
        // The check state and BST_PUSHED are combined in one result.
        return static_cast<LRESULT>(d->m_check | (d->m_pushed ? BST_PUSHED : 0));
    case BM_SETSTATE:
        d->m_pushed = wParam != 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case BM_SETSTYLE: {
        const DWORD style = StyleOf(hwnd);
        // The high 16 bits (window styles such as WS_VISIBLE) are kept, and only the low
        // button-style bits are replaced from wParam. A nonzero LOWORD of lParam asks for a
        // redraw.
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((style & 0xFFFF0000u) | (wParam & 0xFFFF)));
        if (LOWORD(static_cast<DWORD_PTR>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case BM_CLICK:
    case WM_LBUTTONUP:
        // A disabled button takes no click, from the mouse or from a program.
        if (IsWindowEnabled(hwnd)) Click(hwnd, *d);
        return 0;
    default:
        // Everything else, painting included, goes through the shared drawn-control handler, given
        // the font and this button's painter.
        return DrawnControlMessage(hwnd, message, wParam, lParam, d->m_font,
                                   [&](HDC dc, const PAINTSTRUCT&) { Paint(hwnd, dc, *d); });
    }
}
