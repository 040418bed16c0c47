// The list view control in icon view. Items sit in rows of the icon
// spacing, each its picture centred at the top of its cell and its text
// below; selected items show a highlight frame around the picture (the look
// of LVS_EX_BORDERSELECT) and a highlighted text.
#include "Platform/ui/ListView.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/base/WideString.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/ControlClasses.h"
#include "Platform/ui/Controls.h"
#include "Platform/ui/DrawnControl.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// One item of the list. `image` may be I_IMAGECALLBACK, and `state` holds LVIS_ bits.
struct Item {
    std::u16string text;
    int image = 0;
    UINT state = 0;
    LPARAM param = 0;
    // This field is mutable so that PaintItem can record the image through a const ListViewData.
    // LVM_GETSHOWNIMAGE reads it.
    mutable int shownImage = -1;  // the image it was last drawn with
};

// The state of one control, reached through UiCore::ControlState. Drawing uses only `m_normal`;
// `m_small` and `m_extended` are stored and returned but never read for drawing. Text is drawn in
// `m_font`, or in DEFAULT_GUI_FONT when it is null.
class ListViewData final : public ControlData {
public:
    std::vector<Item> m_items;
    HIMAGELIST m_normal = nullptr;
    HIMAGELIST m_small = nullptr;
    DWORD m_extended = 0;
    SIZE m_spacing{75, 75};
    HFONT m_font = nullptr;
};

// WPARAM is unsigned, so a negative index cast to it becomes very large and fails this test. For
// example, -1 becomes the largest WPARAM.
bool Valid(const ListViewData& d, WPARAM index) { return index < d.m_items.size(); }

// Fills in the sender fields from the control's own handle and dialog ID, then sends WM_NOTIFY to
// the parent. It returns the parent's answer.
LRESULT NotifyListParent(HWND hwnd, NMHDR& header) {
    header.hwndFrom = hwnd;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    return SendMessageW(GetParent(hwnd), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void NotifyChanged(HWND hwnd, int index, UINT oldState, UINT newState) {
    NMLISTVIEW n{};
    n.hdr.code = LVN_ITEMCHANGED;
    n.iItem = index;
    n.uOldState = oldState;
    n.uNewState = newState;
    // `uChanged` is always LVIF_STATE. Fields that are not set here, such as `lParam` and
    // `ptAction`, stay zero.
    n.uChanged = LVIF_STATE;
    NotifyListParent(hwnd, n.hdr);
}

// The cell of item `index`: rows of as many cells as fit the width.
RECT CellOf(HWND hwnd, const ListViewData& d, int index) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // Both max calls keep the arithmetic in range. A zero spacing width does not divide by zero,
    // and a client narrower than one cell still gets one cell per row. For example, a client 300
    // wide with spacing 100 x 60 holds 3 cells per row, so index 4 falls at x 100, y 60.
    const int perRow = std::max<int>(1, (client.right - client.left) / std::max<LONG>(1, d.m_spacing.cx));
    const int x = (index % perRow) * d.m_spacing.cx;
    const int y = (index / perRow) * d.m_spacing.cy;
    return RECT{x, y, x + d.m_spacing.cx, y + d.m_spacing.cy};
}

void InvalidateItem(HWND hwnd, const ListViewData& d, int index) {
    const RECT cell = CellOf(hwnd, d, index);
    InvalidateRect(hwnd, &cell, TRUE);
}

// Only the bits in `mask` change. For example, state SELECTED with mask SELECTED on an item that
// is FOCUSED gives SELECTED | FOCUSED.
void SetState(HWND hwnd, ListViewData& d, int index, UINT state, UINT mask) {
    Item& item = d.m_items[static_cast<size_t>(index)];
    const UINT before = item.state;
    item.state = (item.state & ~mask) | (state & mask);
    // An unchanged state neither invalidates the cell nor notifies the parent, so setting the same
    // state twice is silent.
    if (item.state == before) return;
    InvalidateItem(hwnd, d, index);
    NotifyChanged(hwnd, index, before, item.state);
}

// The picture of an item, asking the parent when the item leaves it to it.
int ImageOf(HWND hwnd, const ListViewData& d, int index) {
    const Item& item = d.m_items[static_cast<size_t>(index)];
    // When the image is I_IMAGECALLBACK, the parent is asked on each call, and so on each drawing
    // of the item.
    if (item.image != I_IMAGECALLBACK) return item.image;
    NMLVDISPINFOW info{};
    info.hdr.code = LVN_GETDISPINFOW;
    info.item.mask = LVIF_IMAGE;
    info.item.iItem = index;
    info.item.lParam = item.param;
    info.item.iImage = I_IMAGECALLBACK;
    NotifyListParent(hwnd, info.hdr);
    // If the parent leaves `iImage` untouched, the answer stays I_IMAGECALLBACK (-1), and
    // PaintItem then draws no picture.
    return info.item.iImage;
}

void PaintItem(HWND hwnd, HDC dc, const ListViewData& d, int index) {
    const RECT cell = CellOf(hwnd, d, index);
    const Item& item = d.m_items[static_cast<size_t>(index)];
    const bool selected = (item.state & LVIS_SELECTED) != 0;
    // Without a normal image list, the picture area is taken as 32 x 32.
    int cx = 32, cy = 32;
    if (d.m_normal) ImageList_GetIconSize(d.m_normal, &cx, &cy);
    // The picture is centred across the cell and starts 4 pixels below its top. For example, a
    // cell 100 wide and a picture 16 wide put `left` at 42.
    const int left = cell.left + (cell.right - cell.left - cx) / 2;
    const int top = cell.top + 4;
    const int image = ImageOf(hwnd, d, index);
    if (d.m_normal && image >= 0) ImageList_Draw(d.m_normal, image, dc, left, top, ILD_NORMAL);
    // The recorded image is updated even when nothing was drawn, so it can be -1 or an index with
    // no image list.
    d.m_items[static_cast<size_t>(index)].shownImage = image;
    if (selected) {
        HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
        // Two one-pixel frames, at 1 and 2 pixels outside the picture, make a two-pixel highlight.
        for (int w = 1; w <= 2; ++w) {
            RECT frame{left - w, top - w, left + cx + w, top + cy + w};
            FrameRect(dc, &frame, highlight);
        }
    }
    RECT text{cell.left + 2, top + cy + 4, cell.right - 2, cell.bottom};
    SetBkMode(dc, selected ? OPAQUE : TRANSPARENT);
    // The highlight background colour is always set, but it only shows when the mode is OPAQUE,
    // which happens for selected items.
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ oldFont = SelectObject(dc, d.m_font ? static_cast<HGDIOBJ>(d.m_font) : GetStockObject(DEFAULT_GUI_FONT));
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
              DT_CENTER | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

void Paint(HWND hwnd, HDC dc, const PAINTSTRUCT& ps, const ListViewData& d) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // The background brush is asked for as for WM_CTLCOLOREDIT. COLOR_WINDOW is used when no brush
    // comes back.
    HBRUSH brush = UiCore::ControlBrush(hwnd, WM_CTLCOLOREDIT, dc);
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    for (int i = 0; i < static_cast<int>(d.m_items.size()); ++i) {
        const RECT cell = CellOf(hwnd, d, i);
        RECT visible{};
        // Only cells that meet the update rectangle and start above the client bottom are painted.
        // LVN_GETDISPINFOW is therefore asked only for those items.
        if (IntersectRect(&visible, &cell, &ps.rcPaint) && cell.top < client.bottom) PaintItem(hwnd, dc, d, i);
    }
    // The WS_BORDER frame is drawn inside the client area, over the items.
    if (GetWindowLongW(hwnd, GWL_STYLE) & WS_BORDER) FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

LRESULT Insert(HWND hwnd, ListViewData& d, const LVITEMW* in) {
    if (!in) return -1;
    Item item;
    // Fields outside the mask keep their defaults: empty text, image 0, state 0, param 0. The
    // state keeps only the bits in `stateMask`.
    if (in->mask & LVIF_TEXT) item.text = WideView(in->pszText);
    if (in->mask & LVIF_IMAGE) item.image = in->iImage;
    if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask;
    if (in->mask & LVIF_PARAM) item.param = in->lParam;
    // A negative or past-the-end index appends the item. For example, `iItem` 1000 with 2 items
    // inserts at 2, and that position is returned.
    const size_t at = std::min<size_t>(in->iItem < 0 ? d.m_items.size() : size_t(in->iItem), d.m_items.size());
    d.m_items.insert(d.m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    // The whole client area is redrawn because every later item moves to the next cell. Inserting
    // sends no notification.
    InvalidateRect(hwnd, nullptr, TRUE);
    return static_cast<LRESULT>(at);
}

// The user's click: the item alone is selected (with Ctrl: toggled among the
// others), and the parent hears NM_CLICK.
void UserClick(HWND hwnd, ListViewData& d, int index, bool toggle) {
    const bool single = (GetWindowLongW(hwnd, GWL_STYLE) & LVS_SINGLESEL) != 0;
    for (int i = 0; i < static_cast<int>(d.m_items.size()); ++i) {
        if (i == index) {
            // Without Ctrl, or in single-selection style, the clicked item becomes selected and
            // focused, and every other item loses both bits. With Ctrl in multiple selection, the
            // clicked item's selection flips and it stays focused even when deselected.
            const bool on = toggle && !single ? !(d.m_items[size_t(i)].state & LVIS_SELECTED) : true;
            SetState(hwnd, d, i, on ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        } else if (!toggle || single) {
            SetState(hwnd, d, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        } else {
            // With Ctrl, every other item keeps its selection bit but loses focus.
            SetState(hwnd, d, i, d.m_items[size_t(i)].state & LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }
    // Each item whose state changed has already sent LVN_ITEMCHANGED, so the parent hears NM_CLICK
    // last.
    NMITEMACTIVATE n{};
    n.hdr.code = NM_CLICK;
    n.iItem = index;
    NotifyListParent(hwnd, n.hdr);
}

// Owns the posted text, which is freed on return. Nothing happens for an invalid index or without
// LVS_EDITLABELS. A null text is a cancel: the parent is told with a null `pszText`, and the label
// is kept whatever the parent answers.
void UserEndEdit(HWND hwnd, ListViewData& d, int index, std::unique_ptr<std::u16string> text) {
    if (!Valid(d, WPARAM(index)) || !(GetWindowLongW(hwnd, GWL_STYLE) & LVS_EDITLABELS)) return;
    NMLVDISPINFOW info{};
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.iItem = index;
    info.item.mask = LVIF_TEXT;
    info.item.pszText = text ? text->data() : nullptr;
    info.item.lParam = d.m_items[size_t(index)].param;
    // The label is replaced only when the parent answers non-zero and there is a text.
    if (NotifyListParent(hwnd, info.hdr) && text) {
        d.m_items[size_t(index)].text = *text;
        InvalidateItem(hwnd, d, index);
    }
}

struct Registration {
    // Registers the class when this file's namespace-scope objects are initialised.
    Registration() { RegisterControlClass(kListViewClass, &ListViewControlProc); }
};
const Registration g_registration;

}  // namespace

LRESULT CALLBACK ListViewControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto d = UiCore::ControlState<ListViewData>(hwnd);
    // Messages for a window without list state fall to DefWindowProcW.
    if (!d) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case LVM_SETIMAGELIST: {
        // Any `wParam` other than LVSIL_NORMAL targets the small slot. The control does not own
        // the lists, and the previous one is returned without being destroyed.
        HIMAGELIST& slot = wParam == LVSIL_NORMAL ? d->m_normal : d->m_small;
        HIMAGELIST previous = std::exchange(slot, reinterpret_cast<HIMAGELIST>(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(previous);
    }
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_NORMAL ? d->m_normal : d->m_small);
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(d->m_items.size());
    case LVM_INSERTITEMW:
        return Insert(hwnd, *d, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM:
        // Deleting an item sends no notification. The items after it move up one cell.
        if (!Valid(*d, wParam)) return FALSE;
        d->m_items.erase(d->m_items.begin() + static_cast<std::ptrdiff_t>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LVM_DELETEALLITEMS:
        d->m_items.clear();
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (!item) return FALSE;
        // The index goes through INT_PTR so that WPARAM(-1) reads back as -1, which applies the
        // state to every item.
        const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (index == -1) {
            for (int i = 0; i < static_cast<int>(d->m_items.size()); ++i) SetState(hwnd, *d, i, item->state, item->stateMask);
            return TRUE;
        }
        if (!Valid(*d, wParam)) return FALSE;
        SetState(hwnd, *d, index, item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        // `lParam` is the mask of state bits to answer.
        return Valid(*d, wParam) ? static_cast<LRESULT>(d->m_items[wParam].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM: {
        // The search starts after `wParam`, so -1 starts at item 0. Only LVNI_SELECTED is
        // honoured; any other flags match every item.
        const auto start = static_cast<int>(static_cast<INT_PTR>(wParam));
        for (int i = start + 1; i < static_cast<int>(d->m_items.size()); ++i)
            if (!(LOWORD(lParam) & LVNI_SELECTED) || (d->m_items[size_t(i)].state & LVIS_SELECTED)) return i;
        return -1;
    }
    case LVM_GETITEMW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (!item || !Valid(*d, WPARAM(item->iItem))) return FALSE;
        const Item& it = d->m_items[size_t(item->iItem)];
        if (item->mask & LVIF_IMAGE) item->iImage = it.image;
        if (item->mask & LVIF_STATE) item->state = it.state & item->stateMask;
        if (item->mask & LVIF_PARAM) item->lParam = it.param;
        if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            // At most `cchTextMax` - 1 characters are copied, followed by a terminator. For
            // example, an 8-character text with `cchTextMax` 5 gives 4 characters.
            const size_t n = std::min<size_t>(it.text.size(), size_t(item->cchTextMax - 1));
            std::copy_n(it.text.begin(), n, item->pszText);
            item->pszText[n] = 0;
        }
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        if (!item || !Valid(*d, wParam) || !item->pszText || item->cchTextMax <= 0) return 0;
        const std::u16string& text = d->m_items[wParam].text;
        const size_t n = std::min<size_t>(text.size(), size_t(item->cchTextMax - 1));
        std::copy_n(text.begin(), n, item->pszText);
        item->pszText[n] = 0;
        // Answers the number of characters copied. Any rejected call also answers 0.
        return static_cast<LRESULT>(n);
    }
    case LVM_SETITEMTEXTW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (!item || !Valid(*d, wParam)) return FALSE;
        d->m_items[wParam].text = WideView(item->pszText);
        InvalidateItem(hwnd, *d, static_cast<int>(wParam));
        return TRUE;
    }
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !Valid(*d, wParam)) return FALSE;
        *rect = CellOf(hwnd, *d, static_cast<int>(wParam));
        return TRUE;
    }
    case LVM_REDRAWITEMS:
        // The range runs from `wParam` to `lParam` inclusive and stops at the first invalid index.
        // A start past the end invalidates nothing.
        for (WPARAM i = wParam; i <= static_cast<WPARAM>(lParam) && Valid(*d, i); ++i)
            InvalidateItem(hwnd, *d, static_cast<int>(i));
        return TRUE;
    case LVM_UPDATE:
        if (Valid(*d, wParam)) InvalidateItem(hwnd, *d, static_cast<int>(wParam));
        return TRUE;
    case LVM_SETICONSPACING: {
        const SIZE previous = d->m_spacing;
        // Both halves are read as signed 16-bit values, and a value that is not positive becomes
        // 75. For example, MAKELPARAM(100, 60) gives cells of 100 x 60. The previous spacing is
        // returned packed the same way.
        const auto cx = static_cast<short>(LOWORD(lParam));
        const auto cy = static_cast<short>(HIWORD(lParam));
        d->m_spacing = SIZE{cx > 0 ? cx : 75, cy > 0 ? cy : 75};
        InvalidateRect(hwnd, nullptr, TRUE);
        return MAKELONG(previous.cx, previous.cy);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD previous = d->m_extended;
        // A zero `wParam` stands for a mask of all bits, so `lParam` replaces the whole extended
        // style.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
        d->m_extended = (d->m_extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return d->m_extended;
    case LVM_USERCLICK:
        // User actions are ignored while the window is disabled or the index is invalid, and they
        // always answer 0.
        if (IsWindowEnabled(hwnd) && Valid(*d, wParam)) UserClick(hwnd, *d, static_cast<int>(wParam), lParam != 0);
        return 0;
    case LVM_USERKEYSELECT:
        if (IsWindowEnabled(hwnd) && Valid(*d, wParam))
            SetState(hwnd, *d, static_cast<int>(wParam), lParam ? LVIS_SELECTED : 0, LVIS_SELECTED);
        return 0;
    case LVM_GETSHOWNIMAGE:
        return Valid(*d, wParam) ? d->m_items[wParam].shownImage : -1;
    case LVM_USERENDEDIT:
        // The string in `lParam` is taken over here, so it is freed even when UserEndEdit returns
        // early.
        UserEndEdit(hwnd, *d, static_cast<int>(wParam), std::unique_ptr<std::u16string>(reinterpret_cast<std::u16string*>(lParam)));
        return 0;
    default:
        // All other messages, painting included, go to DrawnControlMessage with Paint as the
        // painter.
        return DrawnControlMessage(hwnd, message, wParam, lParam, d->m_font,
                                   [&](HDC dc, const PAINTSTRUCT& ps) { Paint(hwnd, dc, ps, *d); });
    }
}
