// The tab control: tabs sized to their texts, left to right, the selected
// one drawn raised and joined to the body.
#include "Platform/ui/TabControl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/base/WideString.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/ControlClasses.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/DrawnControl.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// kTabPadding is the space on each side of a tab's text. kFirstTabX is where the row starts.
// kTabRaise is how far unselected tabs sit below the top and how far the selected one grows
// outward.
constexpr int kTabPadding = 6;
constexpr int kFirstTabX = 2;
constexpr int kTabRaise = 2;

struct Tab {
    std::u16string text;
    LPARAM param = 0;
};

class TabData final : public ControlData {
public:
    std::vector<Tab> m_tabs;
    // -1 means no tab is selected. This holds only while the control has no tabs.
    int m_current = -1;
    HFONT m_font = nullptr;
};

HGDIOBJ FontOf(const TabData& d) { return d.m_font ? static_cast<HGDIOBJ>(d.m_font) : GetStockObject(SYSTEM_FONT); }

// The tab height is the font's text height plus padding above and below, less 2. For example,
// tmHeight 16 gives 26. It opens its own DC, so it can be called while another DC is in use.
int TabHeight(HWND hwnd, const TabData& d) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(d));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm.tmHeight + 2 * kTabPadding - 2;
}

// Each tab's rectangle in the control's client area.
std::vector<RECT> TabRects(HWND hwnd, const TabData& d) {
    std::vector<RECT> rects;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(d));
    const int height = TabHeight(hwnd, d);
    int x = kFirstTabX;
    for (const Tab& t : d.m_tabs) {
        SIZE size{};
        GetTextExtentPoint32W(dc, t.text.c_str(), static_cast<int>(t.text.size()), &size);
        const int width = size.cx + 2 * kTabPadding + 2;
        rects.push_back(RECT{x, kTabRaise, x + width, height});
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return rects;
}

// Returns the parent's answer. With no parent it returns 0, which lets a selection change go
// ahead.
LRESULT Notify(HWND hwnd, UINT code) {
    NMHDR header{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
    HWND parent = GetParent(hwnd);
    return parent ? SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

// The body starts at the tab height, so tab bottoms rest on its top edge.
void Paint(HWND hwnd, HDC dc, TabData& d) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH face = GetSysColorBrush(COLOR_3DFACE);
    FillRect(dc, &rc, face);
    const int height = TabHeight(hwnd, d);
    RECT body{rc.left, height, rc.right, rc.bottom};
    DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
    const auto rects = TabRects(hwnd, d);
    HGDIOBJ oldFont = SelectObject(dc, FontOf(d));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT tab = rects[i];
        const bool selected = static_cast<int>(i) == d.m_current;
        if (selected) {
            // The selected tab stands out and opens into the body below it.
            InflateRect(&tab, kTabRaise, 0);
            tab.top -= kTabRaise;
            // Growing by 1 at the bottom covers the body's top edge under the tab. For example, a
            // tab at 2..56 by 2..26 becomes 0..58 by 0..27.
            tab.bottom += 1;
        }
        FillRect(dc, &tab, face);
        DrawEdge(dc, &tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        RECT text = tab;
        DrawTextW(dc, d.m_tabs[i].text.c_str(), static_cast<int>(d.m_tabs[i].text.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
}

// A click outside every tab, or on the tab already selected, changes nothing and sends no
// notification.
void ClickAt(HWND hwnd, TabData& d, POINT at) {
    const auto rects = TabRects(hwnd, d);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (!PtInRect(&rects[i], at)) continue;
        if (static_cast<int>(i) == d.m_current) return;
        if (Notify(hwnd, TCN_SELCHANGING)) return;  // the parent keeps the current tab
        d.m_current = static_cast<int>(i);
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, TCN_SELCHANGE);
        return;
    }
}

// Constructing this static object registers the window class when this file's globals are
// initialised, before any tab control can be created.
struct Registration {
    Registration() { RegisterControlClass(kTabControlClass, &TabControlProc); }
};
const Registration g_registration;

}  // namespace

LRESULT CALLBACK TabControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto d = UiCore::ControlState<TabData>(hwnd);
    if (!d) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!item) return -1;
        Tab tab;
        // Without TCIF_TEXT or with a null pszText, the tab's text stays empty.
        if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = std::u16string(WideView(item->pszText));
        if (item->mask & TCIF_PARAM) tab.param = item->lParam;
        // An index past the end appends. For example, with 3 tabs, wParam 10 inserts at 3, and
        // that position is returned.
        const size_t at = std::min<size_t>(wParam, d->m_tabs.size());
        d->m_tabs.insert(d->m_tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
        // The first tab inserted becomes selected. Inserting at or before the selection moves the
        // index along so the same tab stays selected. For example, current 1 and an insert at 0
        // give current 2.
        if (d->m_current < 0) d->m_current = 0;
        else if (static_cast<int>(at) <= d->m_current) ++d->m_current;
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (!item || wParam >= d->m_tabs.size()) return FALSE;
        const Tab& tab = d->m_tabs[wParam];
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
            CopyWide(item->pszText, static_cast<size_t>(item->cchTextMax), tab.text);
        if (item->mask & TCIF_PARAM) item->lParam = tab.param;
        return TRUE;
    }
    case TCM_DELETEITEM:
        if (wParam >= d->m_tabs.size()) return FALSE;
        d->m_tabs.erase(d->m_tabs.begin() + static_cast<std::ptrdiff_t>(wParam));
        // Deleting the last tab moves the selection to the new last tab. Deleting the only one
        // leaves -1.
        if (d->m_current >= static_cast<int>(d->m_tabs.size())) d->m_current = static_cast<int>(d->m_tabs.size()) - 1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TCM_DELETEALLITEMS:
        d->m_tabs.clear();
        d->m_current = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(d->m_tabs.size());
    case TCM_GETCURSEL:
        return d->m_current;
    case TCM_SETCURSEL: {
        // A program's choice: no notification, as with the platform's control.
        if (wParam >= d->m_tabs.size()) return -1;
        // Returns the earlier selection, or -1 if there was none.
        const int previous = d->m_current;
        d->m_current = static_cast<int>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous;
    }
    case TCM_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        // The rectangles are the same ones used for painting and hit-testing.
        const auto rects = TabRects(hwnd, *d);
        if (!out || wParam >= rects.size()) return FALSE;
        *out = rects[wParam];
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        // FALSE: the window's rectangle in, the display area out; TRUE: the reverse.
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return 0;
        // For example, with a tab height of 26, FALSE turns a window rectangle 0,0,200,150 into a
        // display area 4,30,196,146, and TRUE turns it back.
        const int height = TabHeight(hwnd, *d);
        if (wParam) {
            rect->left -= 4;
            rect->right += 4;
            rect->top -= height + 4;
            rect->bottom += 4;
        } else {
            rect->left += 4;
            rect->right -= 4;
            rect->top += height + 4;
            rect->bottom -= 4;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (IsWindowEnabled(hwnd))
            ClickAt(hwnd, *d, POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                                    static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))});
        // A disabled control ignores clicks, but the message is still consumed.
        return 0;
    default:
        // Painting, the font messages and the rest go to DrawnControlMessage with this control's
        // painter.
        return DrawnControlMessage(hwnd, message, wParam, lParam, d->m_font,
                                   [&](HDC dc, const PAINTSTRUCT&) { Paint(hwnd, dc, *d); });
    }
}
