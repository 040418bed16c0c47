// Automation for property sheets, tabs, combo boxes and the pointer.
#include "Platform/ui/PageAutomation.h"

#include "Platform/gdi/Gdi.h"
#include <memory>
#include <string>

#include "Platform/ui/ComboBox.h"
#include "Platform/ui/ListView.h"
#include "Platform/ui/MouseApi.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/TabControl.h"
#include "Platform/ui/WinUser.h"

namespace {

// Each coordinate is cut to 16 bits through short, so a negative value survives as its
// sign-extended word: -5 becomes 0xFFFB.
LPARAM PointParam(POINT p) {
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(p.x)), static_cast<WORD>(static_cast<short>(p.y)));
}

// Posts a move at `screen` to the control, or to the capture holder of the
// control's thread, in that window's client coordinates.
BOOL PostMove(HWND control, POINT screen) {
    HWND target = control;
    // While a window of the control's thread holds the capture, that window gets the move, not the
    // control.
    if (HWND captured = CaptureOfThread(GetWindowThreadProcessId(control, nullptr))) target = captured;
    // The position is set before posting, so a handler that calls GetCursorPos sees the new point.
    SetCursorPos(screen.x, screen.y);
    POINT client = screen;
    ScreenToClient(target, &client);
    // WM_SETCURSOR carries HTCLIENT in its low word and WM_MOUSEMOVE in its high word; the move is
    // posted only when this post succeeds.
    const BOOL cursor = PostMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return cursor && PostMessageW(target, WM_MOUSEMOVE, 0, PointParam(client));
}

}  // namespace

namespace Automation {

BOOL ClickTab(HWND tabControl, int index) {
    if (!IsWindowVisible(tabControl) || !IsWindowEnabled(tabControl)) return FALSE;
    RECT rect{};
    // A zero answer means that there is no tab at that index.
    if (!SendMessageW(tabControl, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)))
        return FALSE;
    // The click goes to the tab's middle: left 10 and right 50 give x 30.
    const POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    return PostMessageW(tabControl, WM_LBUTTONDOWN, 0, PointParam(middle)) &&
           PostMessageW(tabControl, WM_LBUTTONUP, 0, PointParam(middle));
}

BOOL ClickSheetTab(HWND sheet, int index) {
    return ClickTab(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), index);
}

BOOL SelectComboItem(HWND combo, int index) {
    if (!IsWindowVisible(combo) || !IsWindowEnabled(combo) || index < 0) return FALSE;
    // An index at or past CB_GETCOUNT is refused, so the posted pick always names an item that
    // exists.
    if (index >= SendMessageW(combo, CB_GETCOUNT, 0, 0)) return FALSE;
    return PostMessageW(combo, CB_USERPICK, static_cast<WPARAM>(index), 0);
}

namespace {

bool UsableList(HWND list, int index) {
    return IsWindowVisible(list) && IsWindowEnabled(list) && index >= 0 &&
           index < SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
}

}  // namespace

BOOL ClickListItem(HWND list, int index, bool withCtrl) {
    return UsableList(list, index) && PostMessageW(list, LVM_USERCLICK, static_cast<WPARAM>(index), withCtrl ? 1 : 0);
}

BOOL SelectListItemByKeyboard(HWND list, int index, bool selected) {
    return UsableList(list, index) &&
           PostMessageW(list, LVM_USERKEYSELECT, static_cast<WPARAM>(index), selected ? 1 : 0);
}

BOOL EndListLabelEdit(HWND list, int index, const char16_t* text) {
    if (!UsableList(list, index)) return FALSE;
    // The control takes the text over when it handles the message.
    auto owned = text ? std::make_unique<std::u16string>(text) : nullptr;
    if (!PostMessageW(list, LVM_USERENDEDIT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(owned.get())))
        return FALSE;
    owned.release();
    return TRUE;
}

HWND SheetPage(HWND sheet, int index) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(index), 0));
}

HWND CurrentSheetPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

BOOL MoveMouseOnto(HWND control) {
    RECT r{};
    if (!IsWindowVisible(control) || !GetWindowRect(control, &r)) return FALSE;
    return PostMove(control, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Unlike MoveMouseOnto, this does not need the control to be visible.
BOOL MoveMouseOff(HWND control) {
    RECT r{};
    if (!GetWindowRect(control, &r)) return FALSE;
    // Five pixels left of and above the top-left corner: left 100 and top 40 give (95, 35).
    return PostMove(control, POINT{r.left - 5, r.top - 5});
}

}  // namespace Automation
