// The combo box control, drawn closed: the selected text in a sunken box and
// the drop-down button at its right end. The list itself is never drawn
// open; a user's pick arrives as CB_USERPICK or as arrow keys.
#include "Platform/ui/ComboBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/base/WideString.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/ControlClasses.h"
#include "Platform/ui/Controls.h"
#include "Platform/ui/DrawnControl.h"
#include "Platform/ui/DialogTemplate.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// One list entry: its text and the value a program stores with CB_SETITEMDATA (0 until set).
struct Item {
    std::u16string text;
    LPARAM data = 0;
};

// m_items is the list in display order. m_selection is -1 for none or an index into m_items, and
// every removal keeps it that way. m_dropped is only a flag: nothing is drawn open.
class ComboData final : public ControlData {
public:
    std::vector<Item> m_items;
    int m_selection = -1;
    bool m_dropped = false;
    HFONT m_font = nullptr;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// WPARAM is unsigned, so an index of -1 arrives as a huge value and is refused like any index past
// the end.
bool Valid(const ComboData& d, WPARAM index) { return index < d.m_items.size(); }

// Where a new text goes: at the end, or in order (case-insensitive) with CBS_SORT.
size_t InsertionPoint(HWND hwnd, const ComboData& d, std::u16string_view text) {
    if (!(StyleOf(hwnd) & CBS_SORT)) return d.m_items.size();
    size_t at = 0;
    while (at < d.m_items.size() && CompareNoCase(d.m_items[at].text, text) <= 0) ++at;
    return at;
}

LRESULT Insert(HWND hwnd, ComboData& d, size_t at, LPCWSTR text) {
    // At kComboBoxMaxItems the insert is refused, and the parent hears CBN_ERRSPACE before the
    // caller gets CB_ERRSPACE.
    if (d.m_items.size() >= static_cast<size_t>(kComboBoxMaxItems)) {
        NotifyParent(hwnd, CBN_ERRSPACE);
        return CB_ERRSPACE;
    }
    d.m_items.insert(d.m_items.begin() + static_cast<std::ptrdiff_t>(at), Item{std::u16string(WideView(text)), 0});
    // An insert at or before the selected item moves the selection index up by one, so the same
    // item stays selected. A selection of -1 never moves, because `at` is never negative.
    if (d.m_selection >= static_cast<int>(at)) ++d.m_selection;
    return static_cast<LRESULT>(at);
}

// The first item from `start` + 1 (wrapping) whose text equals `text`, or
// begins with it when `prefix` is set; case-insensitive.
LRESULT Find(const ComboData& d, WPARAM start, LPCWSTR text, bool prefix) {
    const std::u16string_view wanted = WideView(text);
    const size_t n = d.m_items.size();
    if (n == 0) return CB_ERR;
    // A start outside the list, such as -1, searches from item 0. Otherwise the search begins
    // after `start` and wraps, so `start` itself is checked last.
    const size_t first = start < n ? start + 1 : 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (first + k) % n;
        std::u16string_view t = d.m_items[i].text;
        // For a prefix match, the item's text is cut to the wanted length before the
        // case-insensitive comparison.
        if (prefix && t.size() > wanted.size()) t = t.substr(0, wanted.size());
        if (EqualsNoCase(t, wanted)) return static_cast<LRESULT>(i);
    }
    return CB_ERR;
}

void Select(HWND hwnd, ComboData& d, int index) {
    d.m_selection = index;
    // The closed box shows the selection as the window's text, as an edit part would hold it.
    const std::u16string text = index >= 0 ? d.m_items[static_cast<size_t>(index)].text : std::u16string();
    // The text is stored through the default procedure directly, not through a message to the
    // control. No notification is sent, and Automation::Text reads the selection back as the
    // window's text.
    DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    InvalidateRect(hwnd, nullptr, TRUE);
}

// A selection made by the user: the parent hears of it.
void UserSelect(HWND hwnd, ComboData& d, int index) {
    // Disabled controls and indices outside the list are ignored without any notification.
    if (!IsWindowEnabled(hwnd) || index < 0 || index >= static_cast<int>(d.m_items.size())) return;
    const bool changed = index != d.m_selection;
    // The item is selected (and repainted) even when it is unchanged, but CBN_SELCHANGE goes out
    // only on a real change.
    Select(hwnd, d, index);
    if (changed) NotifyParent(hwnd, CBN_SELCHANGE);
}

// The closed height: one line of the font with the box's edges.
void FitClosedHeight(HWND hwnd, HFONT font) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    // Only the height changes: a font with a 13-pixel line gives a box 21 pixels high. Width and
    // position stay, so the height asked for at creation (the list's) is replaced.
    SetWindowPos(hwnd, nullptr, 0, 0, rc.right - rc.left, tm.tmHeight + 8, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DrawArrow(HDC dc, const RECT& button, COLORREF color) {
    const int cx = (button.left + button.right) / 2;
    const int cy = (button.top + button.bottom) / 2 - 1;
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    // Four rows, each one pixel shorter on both sides, make a downward triangle. LineTo leaves out
    // its end point, so the rows are 7, 5, 3 and 1 pixels wide.
    for (int row = 0; row < 4; ++row) {
        MoveToEx(dc, cx - 3 + row, cy + row, nullptr);
        LineTo(dc, cx + 4 - row, cy + row);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Paint(HWND hwnd, HDC dc, ComboData& d) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    const bool disabled = (StyleOf(hwnd) & WS_DISABLED) != 0;
    RECT inside = rc;
    DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // The parent's color brush is always asked for, but a disabled box is filled with the face
    // color whatever the brush. An enabled box without a brush uses the window color.
    HBRUSH brush = UiCore::ControlBrush(hwnd, disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
    FillRect(dc, &inside, disabled ? GetSysColorBrush(COLOR_3DFACE) : (brush ? brush : GetSysColorBrush(COLOR_WINDOW)));

    // The drop-down button is as wide as a vertical scroll bar, but never wider than the interior.
    const int buttonWidth = std::min<LONG>(GetSystemMetrics(SM_CXVSCROLL), inside.right - inside.left);
    RECT button{inside.right - buttonWidth, inside.top, inside.right, inside.bottom};
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = button;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    DrawArrow(dc, button, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));

    // With no selection, only the box and button are drawn.
    if (d.m_selection < 0) return;
    RECT text{inside.left + 2, inside.top, button.left - 1, inside.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ oldFont = SelectObject(dc, d.m_font ? static_cast<HGDIOBJ>(d.m_font) : GetStockObject(SYSTEM_FONT));
    const std::u16string& s = d.m_items[static_cast<size_t>(d.m_selection)].text;
    // DT_NOPREFIX shows an ampersand in an item as it is, not as an underline.
    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

struct Registration {
    Registration() { RegisterControlClass(kComboBoxClass, &ComboBoxControlProc); }
};
// This namespace-scope object registers the "ComboBox" class when this file's statics are
// initialized, so no explicit registration call is needed.
const Registration g_registration;

}  // namespace

LRESULT CALLBACK ComboBoxControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto d = UiCore::ControlState<ComboData>(hwnd);
    if (!d) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case CB_ADDSTRING:
        // A null text pointer fails before any item is added.
        if (!lParam) return CB_ERR;
        return Insert(hwnd, *d, InsertionPoint(hwnd, *d, WideView(reinterpret_cast<LPCWSTR>(lParam))),
                      reinterpret_cast<LPCWSTR>(lParam));
    case CB_INSERTSTRING: {
        if (!lParam) return CB_ERR;
        // The index is read as signed. -1 appends, an index equal to the count appends, and a
        // larger one fails. The text goes exactly where asked, even with CBS_SORT.
        const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (index > static_cast<int>(d->m_items.size())) return CB_ERR;
        return Insert(hwnd, *d, index < 0 ? d->m_items.size() : static_cast<size_t>(index),
                      reinterpret_cast<LPCWSTR>(lParam));
    }
    case CB_DELETESTRING: {
        if (!Valid(*d, wParam)) return CB_ERR;
        d->m_items.erase(d->m_items.begin() + static_cast<std::ptrdiff_t>(wParam));
        // Deleting the selected item clears the selection and the shown text. Deleting one before
        // it shifts the index down, keeping the same item selected. The result is the remaining
        // count.
        if (d->m_selection == static_cast<int>(wParam)) Select(hwnd, *d, -1);
        else if (d->m_selection > static_cast<int>(wParam)) --d->m_selection;
        return static_cast<LRESULT>(d->m_items.size());
    }
    case CB_RESETCONTENT:
        d->m_items.clear();
        Select(hwnd, *d, -1);
        return CB_OKAY;
    case CB_GETCOUNT:
        return static_cast<LRESULT>(d->m_items.size());
    case CB_GETCURSEL:
        return d->m_selection;
    case CB_SETCURSEL:
        // An index outside the list clears the selection and answers CB_ERR.
        if (!Valid(*d, wParam)) {
            Select(hwnd, *d, -1);
            return CB_ERR;
        }
        Select(hwnd, *d, static_cast<int>(wParam));
        return static_cast<LRESULT>(wParam);
    case CB_GETLBTEXTLEN:
        return Valid(*d, wParam) ? static_cast<LRESULT>(d->m_items[wParam].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
        // The buffer must hold the text and its terminator (CB_GETLBTEXTLEN + 1).
        if (!Valid(*d, wParam) || !lParam) return CB_ERR;
        const std::u16string& text = d->m_items[wParam].text;
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
        return static_cast<LRESULT>(text.size());
    }
    case CB_GETITEMDATA:
        return Valid(*d, wParam) ? d->m_items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!Valid(*d, wParam)) return CB_ERR;
        d->m_items[wParam].data = lParam;
        return CB_OKAY;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        if (!lParam) return CB_ERR;
        // The same search serves both messages; only CB_FINDSTRING matches by prefix.
        return Find(*d, wParam, reinterpret_cast<LPCWSTR>(lParam), message == CB_FINDSTRING);
    case CB_SELECTSTRING: {
        if (!lParam) return CB_ERR;
        // Selects the first prefix match without notifying the parent; when nothing matches, the
        // selection is left as it was.
        const LRESULT found = Find(*d, wParam, reinterpret_cast<LPCWSTR>(lParam), true);
        if (found != CB_ERR) Select(hwnd, *d, static_cast<int>(found));
        return found;
    }
    case CB_SHOWDROPDOWN:
        // Only a real change of the flag notifies the parent, and the answer is TRUE either way.
        if (d->m_dropped != (wParam != 0)) {
            d->m_dropped = wParam != 0;
            NotifyParent(hwnd, d->m_dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return d->m_dropped ? TRUE : FALSE;
    // A user's pick replays the parent's view of opening the list, choosing and closing it:
    // CBN_DROPDOWN, CBN_SELCHANGE (only if the item changed), CBN_SELENDOK, CBN_CLOSEUP. m_dropped
    // is not changed.
    case CB_USERPICK: {
        if (!IsWindowEnabled(hwnd) || !Valid(*d, wParam)) return FALSE;
        NotifyParent(hwnd, CBN_DROPDOWN);
        UserSelect(hwnd, *d, static_cast<int>(wParam));
        NotifyParent(hwnd, CBN_SELENDOK);
        NotifyParent(hwnd, CBN_CLOSEUP);
        return TRUE;
    }
    case WM_KEYDOWN: {
        const int last = static_cast<int>(d->m_items.size()) - 1;
        // An empty list ignores every key.
        if (last < 0) return 0;
        const int at = d->m_selection;
        switch (wParam) {
        // With no selection, both Down and Up select item 0. Otherwise the move is clamped to the
        // list's ends, so Down on the last item reselects it without notifying.
        case VK_DOWN: UserSelect(hwnd, *d, at < 0 ? 0 : std::min(at + 1, last)); break;
        case VK_UP: UserSelect(hwnd, *d, at < 0 ? 0 : std::max(at - 1, 0)); break;
        case VK_HOME:
        case VK_PRIOR: UserSelect(hwnd, *d, 0); break;
        case VK_END:
        case VK_NEXT: UserSelect(hwnd, *d, last); break;
        default: break;
        }
        return 0;
    }
    case WM_SETFONT:
        d->m_font = reinterpret_cast<HFONT>(wParam);
        // The closed height is refit on every font change, including a reset to the default font
        // with a null handle.
        FitClosedHeight(hwnd, d->m_font);
        if (LOWORD(static_cast<DWORD_PTR>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    default:
        return DrawnControlMessage(hwnd, message, wParam, lParam, d->m_font,
                                   [&](HDC dc, const PAINTSTRUCT&) { Paint(hwnd, dc, *d); });
    }
}
