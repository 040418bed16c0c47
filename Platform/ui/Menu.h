// Menus: popup menus built item by item or loaded from a module's menu
// resource (LoadMenuW), and TrackPopupMenu, which shows one at a point and
// runs a modal menu loop on the calling thread until the user chooses an
// item or dismisses the menu. The loop keeps dispatching the thread's other
// messages (timers included), so the thread's windows go on working while
// the menu is open. Headless: the open menu is chosen from by the
// automation calls below, as a user would click it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/UiTypes.h"

// Item flags (MF_BYCOMMAND is 0).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU WINAPI CreateMenu();
HMENU WINAPI CreatePopupMenu();
// Destroys the menu and its submenus; FALSE with ERROR_INVALID_MENU_HANDLE for a handle that names none.
BOOL WINAPI DestroyMenu(HMENU menu);
BOOL WINAPI IsMenu(HMENU menu);
// `idOrSubmenu` is the command id, or the submenu's handle with MF_POPUP
// (the submenu then belongs to this menu).
BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text);
int WINAPI GetMenuItemCount(HMENU menu);
// The command id of the item at `position`; -1 (as UINT) for a submenu or no such item.
UINT WINAPI GetMenuItemID(HMENU menu, int position);
HMENU WINAPI GetSubMenu(HMENU menu, int position);
int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int capacity, UINT flags);
UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
// `byPosition` non-zero: `item` is a position; -1 (as UINT) clears the default.
BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
// The default item's position (with GMDI flags 0 and byPosition) or id; -1 (as UINT) for none.
UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);

// The menu resource `name` of `module` from the window layer's resources
// (UiResources.h); a new menu the caller destroys. Null with
// ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name);

// Shows `menu` with its top-left corner at screen point (x, y) and waits for
// the choice. `owner` must be a window of the calling thread; the chosen
// command reaches it as a posted WM_COMMAND (notification 0), or, with
// TPM_RETURNCMD, is the result (0 when dismissed). Without TPM_RETURNCMD the
// result is TRUE once the menu closed. A WM_QUIT that arrives meanwhile
// dismisses the menu and is posted again for the loop above. A menu the
// thread has open already is dismissed: one menu of a thread is active.
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// Called on the owner's thread after a popup menu opened in TrackPopupMenu
// and again after it closed (null: none). For the desktop, which shows the
// open menu to other processes.
void SetPopupMenuObserver(void (*observer)());

// One item as a menu holds it.
struct MenuItemView {
    UINT flags = 0;
    UINT id = 0;
    std::u16string text;
    HMENU submenu = nullptr;
};
std::vector<MenuItemView> MenuItems(HMENU menu);

// Draws `menu` as an open popup with its top-left corner at (x, y) of the DC
// and answers the rectangle it covers.
RECT DrawPopupMenu(HDC hdc, HMENU menu, int x, int y);

namespace Automation {

// The menu open in TrackPopupMenu for `owner` (any owner with null).
struct OpenMenu {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    POINT at{0, 0};
};
std::optional<OpenMenu> FindOpenMenu(HWND owner = nullptr);
// Waits (real time) until a menu is open for `owner`.
std::optional<OpenMenu> WaitForOpenMenu(HWND owner = nullptr);
// Chooses the item with command `id` of the open menu: FALSE when no menu is
// open for `owner` or the item is missing, a submenu, a separator or disabled.
BOOL ChooseMenuItem(HWND owner, UINT id);
// Closes the open menu without a choice, as a click elsewhere does.
BOOL DismissMenu(HWND owner);
// How many menus exist (made and not destroyed yet), submenus included.
size_t MenusInUse();

}  // namespace Automation
