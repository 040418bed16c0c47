// Menus, menu resources and the popup menu loop.
#include "Platform/ui/Menu.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/base/WaitHub.h"
#include "Platform/base/LastError.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/sync/Thread.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/UiResources.h"
#include "Platform/ui/WinUser.h"

namespace {

// The all-ones UINT that the lookups return for "no item" and that SetMenuDefaultItem takes as
// "clear the default".
constexpr UINT kNoItem = static_cast<UINT>(-1);

// A menu's items in append order plus the position of its default item (-1 for none); the default
// is kept apart from the item flags, and MenuItems and GetMenuState add MF_DEFAULT when they read
// it.
struct MenuObject {
    std::vector<MenuItemView> items;
    int defaultPosition = -1;
};

// Menus are not tied to a thread; their own lock guards them.
std::mutex& MenuMutex() {
    static std::mutex m;
    return m;
}

// Every live menu, keyed by its handle; guarded by MenuMutex. Entries are shared_ptr, so a menu
// that FindMenu returns stays alive after the lock is released even if DestroyMenu erases it
// meanwhile.
std::map<HMENU, std::shared_ptr<MenuObject>>& Menus() {
    static NoDestructor<std::map<HMENU, std::shared_ptr<MenuObject>>> menus;
    return *menus;
}

// Handle counter, touched only under MenuMutex; NewMenu adds 4 before use, so handles run 0x4004,
// 0x4008, … and are never handed out twice in one run.
uintptr_t g_nextMenu = 0x4000;

// The caller must hold MenuMutex; unlike FindMenu it sets no last error.
std::shared_ptr<MenuObject> FindMenuLocked(HMENU menu) {
    auto it = Menus().find(menu);
    return it == Menus().end() ? nullptr : it->second;
}

// Locks only for the lookup; callers then read the returned menu outside the lock. Sets
// ERROR_INVALID_MENU_HANDLE on a miss.
std::shared_ptr<MenuObject> FindMenu(HMENU menu) {
    std::lock_guard lock(MenuMutex());
    auto found = FindMenuLocked(menu);
    if (!found) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return found;
}

// The counter is bumped under the lock so two threads never get the same handle.
HMENU NewMenu() {
    std::lock_guard lock(MenuMutex());
    auto handle = reinterpret_cast<HMENU>(g_nextMenu += 4);
    Menus()[handle] = std::make_shared<MenuObject>();
    return handle;
}

// The position of `item` (a position or a command id), or -1.
int PositionOf(const MenuObject& m, UINT item, UINT flags) {
    // By command, the first item that is neither a submenu nor a separator with that id wins, so
    // id 0 never matches a separator; in the test's sample, command 12 ("Hide") is position 1.
    if (flags & MF_BYPOSITION) return item < m.items.size() ? static_cast<int>(item) : -1;
    for (size_t i = 0; i < m.items.size(); ++i)
        if (!m.items[i].submenu && !(m.items[i].flags & MF_SEPARATOR) && m.items[i].id == item) return static_cast<int>(i);
    return -1;
}

// Builds a template's items depth-first: each submenu is built before it is appended, so the
// parent owns it and DestroyMenu removes it along with the parent.
HMENU BuildMenu(const std::vector<MenuTemplateItem>& items) {
    HMENU menu = CreatePopupMenu();
    for (const auto& item : items) {
        if (item.flags & MF_POPUP) {
            AppendMenuW(menu, item.flags & ~MF_DEFAULT, reinterpret_cast<UINT_PTR>(BuildMenu(item.items)),
                        item.text.c_str());
        } else {
            AppendMenuW(menu, item.flags & ~MF_DEFAULT, item.id, item.text.c_str());
        }
        // MF_DEFAULT is stripped from the stored flags and recorded instead as the default, by
        // position of the item just appended (count - 1); with several marked items the last one
        // wins.
        if (item.flags & MF_DEFAULT) SetMenuDefaultItem(menu, static_cast<UINT>(GetMenuItemCount(menu) - 1), TRUE);
    }
    return menu;
}

// A popup menu being tracked; guarded by the hub mutex.
struct Tracking {
    DWORD thread = 0;
    HMENU menu = nullptr;
    HWND owner = nullptr;
    POINT at{0, 0};
    bool ended = false;
    UINT chosen = 0;
};

// Every popup loop running on any thread, oldest first, guarded by the hub mutex; an ended entry
// stays until its own loop removes it.
std::vector<std::shared_ptr<Tracking>>& Tracked() {
    static NoDestructor<std::vector<std::shared_ptr<Tracking>>> tracked;
    return *tracked;
}

// The first entry not yet ended whose owner matches, or any owner when `owner` is null; the caller
// holds the hub mutex.
std::shared_ptr<Tracking> FindTrackingLocked(HWND owner) {
    for (auto& t : Tracked())
        if (!t->ended && (!owner || t->owner == owner)) return t;
    return nullptr;
}

// Ends the tracking of `owner`'s menu with `chosen` (0: dismissed) and wakes its loop.
BOOL EndTracking(HWND owner, UINT chosen) {
    DWORD thread = 0;
    {
        std::lock_guard lock(WaitHubMutex());
        auto t = FindTrackingLocked(owner);
        if (!t) return FALSE;
        // Set under the hub mutex because the loop reads `ended` under that same mutex from its
        // own thread.
        t->ended = true;
        t->chosen = chosen;
        thread = t->thread;
        Automation::NotifyChange();
    }
    // Posted after the lock is released; WM_NULL only wakes the loop's GetMessageW so it rechecks
    // `ended`. The result is that of the post.
    return PostThreadMessageW(thread, WM_NULL, 0, 0);
}

// Layout in pixels for DrawPopupMenu: a text row, a separator row, and the text's left indent,
// which the width also reserves on the right.
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 8;
constexpr int kTextIndent = 22;

}  // namespace

HMENU WINAPI CreateMenu() { return NewMenu(); }

HMENU WINAPI CreatePopupMenu() { return NewMenu(); }

// Submenus are collected and the entry erased under the lock, but destroyed only after it is
// released, because the recursive call locks the non-recursive MenuMutex again. A submenu
// destroyed already just makes its recursive call return FALSE, which is ignored.
BOOL WINAPI DestroyMenu(HMENU menu) {
    std::vector<HMENU> submenus;
    {
        std::lock_guard lock(MenuMutex());
        auto m = FindMenuLocked(menu);
        if (!m) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        for (const auto& item : m->items)
            if (item.submenu) submenus.push_back(item.submenu);
        Menus().erase(menu);
    }
    for (HMENU sub : submenus) DestroyMenu(sub);
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU menu) {
    std::lock_guard lock(MenuMutex());
    return FindMenuLocked(menu) != nullptr;
}

// With MF_POPUP the submenu must be a live menu; both lookups share one lock. A separator keeps id
// 0 and empty text, whatever is passed.
BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text) {
    std::lock_guard lock(MenuMutex());
    auto m = FindMenuLocked(menu);
    if (!m || ((flags & MF_POPUP) && !FindMenuLocked(reinterpret_cast<HMENU>(idOrSubmenu)))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItemView item;
    item.flags = flags;
    if (flags & MF_POPUP) item.submenu = reinterpret_cast<HMENU>(idOrSubmenu);
    else if (!(flags & MF_SEPARATOR)) item.id = static_cast<UINT>(idOrSubmenu);
    // The text is copied; a null text leaves it empty.
    if (!(flags & MF_SEPARATOR) && text) item.text = std::u16string(WideView(text));
    m->items.push_back(std::move(item));
    return TRUE;
}

int WINAPI GetMenuItemCount(HMENU menu) {
    auto m = FindMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
    auto m = FindMenu(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return kNoItem;
    const auto& item = m->items[static_cast<size_t>(position)];
    return item.submenu ? kNoItem : item.id;
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
    auto m = FindMenu(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    return m->items[static_cast<size_t>(position)].submenu;
}

// Answers 0 for a missing item (and for an empty text). With no buffer or capacity it answers the
// full length; otherwise it copies at most capacity - 1 characters and terminates them, e.g.
// "Unavailable" with capacity 4 gives "Una" and 3.
int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int capacity, UINT flags) {
    auto m = FindMenu(menu);
    const int at = m ? PositionOf(*m, item, flags) : -1;
    if (at < 0) return 0;
    const std::u16string& s = m->items[static_cast<size_t>(at)].text;
    if (!text || capacity <= 0) return static_cast<int>(s.size());
    const size_t n = std::min(s.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(s.begin(), n, text);
    text[n] = 0;
    return static_cast<int>(n);
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
    auto m = FindMenu(menu);
    const int at = m ? PositionOf(*m, item, flags) : -1;
    if (at < 0) return kNoItem;
    // MF_BYPOSITION is a lookup flag a caller may have passed to AppendMenuW, so it is masked out
    // of the state.
    UINT state = m->items[static_cast<size_t>(at)].flags & ~MF_BYPOSITION;
    if (at == m->defaultPosition) state |= MF_DEFAULT;
    return state;
}

BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    std::lock_guard lock(MenuMutex());
    auto m = FindMenuLocked(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Clearing is checked before any lookup, so it works in either mode.
    if (item == kNoItem) {
        m->defaultPosition = -1;
        return TRUE;
    }
    // Items are only ever appended, so a stored position keeps naming the same item. A failed
    // lookup keeps the old default and returns FALSE without setting a last error.
    const int at = PositionOf(*m, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (at < 0) return FALSE;
    m->defaultPosition = at;
    return TRUE;
}

// The third parameter is ignored. A default that is a submenu has no id, so by command it answers
// kNoItem.
UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
    auto m = FindMenu(menu);
    if (!m || m->defaultPosition < 0) return kNoItem;
    if (byPosition) return static_cast<UINT>(m->defaultPosition);
    const auto& item = m->items[static_cast<size_t>(m->defaultPosition)];
    return item.submenu ? kNoItem : item.id;
}

std::vector<MenuItemView> MenuItems(HMENU menu) {
    auto m = FindMenu(menu);
    if (!m) return {};
    // A copy, so callers can go through it without holding MenuMutex; MF_DEFAULT is set only on
    // the copy.
    std::vector<MenuItemView> items = m->items;
    if (m->defaultPosition >= 0) items[static_cast<size_t>(m->defaultPosition)].flags |= MF_DEFAULT;
    return items;
}

HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    UiResourceProvider* provider = GetUiResourceProvider();
    // No provider or a null name counts as not found.
    auto menu = provider && name ? provider->FindMenuTemplate(instance, name) : nullptr;
    if (!menu) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // A menu resource is a menu bar whose items are the popups.
    HMENU bar = CreateMenu();
    for (const auto& item : menu->items) {
        if (item.flags & MF_POPUP)
            AppendMenuW(bar, MF_POPUP | (item.flags & ~MF_DEFAULT), reinterpret_cast<UINT_PTR>(BuildMenu(item.items)),
                        item.text.c_str());
        else
            AppendMenuW(bar, item.flags & ~MF_DEFAULT, item.id, item.text.c_str());
    }
    return bar;
}

namespace {

// Atomic, so SetPopupMenuObserver may store it while menu loops on other threads read it.
std::atomic<void (*)()> g_menuObserver{nullptr};

void TellMenuObserver() {
    if (auto observer = g_menuObserver.load()) observer();
}

}  // namespace

void SetPopupMenuObserver(void (*observer)()) { g_menuObserver.store(observer); }

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    // Checked in this order, each with its own last error; `flags` is read only for TPM_RETURNCMD,
    // and the reserved and RECT arguments are ignored.
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return FALSE;
    }
    auto tracking = std::make_shared<Tracking>();
    tracking->thread = GetCurrentThreadId();
    tracking->menu = menu;
    tracking->owner = owner;
    tracking->at = POINT{x, y};
    {
        std::lock_guard lock(WaitHubMutex());
        // A thread has one active menu: opening another (the loop of the open
        // one dispatched the message that opens it) dismisses the open one,
        // whose loop ends once this one's has.
        for (auto& open : Tracked())
            if (!open->ended && open->thread == tracking->thread) {
                // The older loop is only marked ended here. It sits lower on this thread's stack
                // and leaves its own loop with choice 0 once this call returns.
                open->ended = true;
                open->chosen = 0;
            }
        Tracked().push_back(tracking);
        Automation::NotifyChange();
    }
    TellMenuObserver();
    // Re-read under the hub mutex each turn, since EndTracking writes `ended` from other threads.
    const auto ended = [&] {
        std::lock_guard lock(WaitHubMutex());
        return tracking->ended;
    };
    MSG msg;
    while (!ended()) {
        // GetMessageW fails on WM_QUIT: the quit is posted again with its exit code for the loop
        // above, and EndTracking ends this entry, the only one of the thread that is still open.
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            EndTracking(owner, 0);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    UINT chosen = 0;
    {
        std::lock_guard lock(WaitHubMutex());
        chosen = tracking->chosen;
        auto& all = Tracked();
        // Removed only by its own loop, so EndTracking never finds an entry whose loop has already
        // left.
        all.erase(std::remove(all.begin(), all.end(), tracking), all.end());
        Automation::NotifyChange();
    }
    TellMenuObserver();
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // Posted, not sent: the owner gets it after TrackPopupMenu has returned, with notification 0,
    // lParam 0 and the id cut to 16 bits.
    if (chosen) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

// Two passes: measure every item to get the box, then paint it. Height is 4 + 18 per item + 8 per
// separator; the test's sample of four items and one separator gives 84.
RECT DrawPopupMenu(HDC hdc, HMENU menu, int x, int y) {
    const std::vector<MenuItemView> items = MenuItems(menu);
    HFONT normal = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW bold{};
    GetObjectW(normal, sizeof bold, &bold);
    bold.lfWeight = FW_BOLD;
    HFONT boldFont = CreateFontIndirectW(&bold);
    // Text is measured with the bold font so a bold default item still fits; the width is at least
    // 60, or the widest text plus 44.
    HGDIOBJ oldFont = SelectObject(hdc, boldFont);
    int width = 60;
    int height = 4;
    for (const auto& item : items) {
        height += (item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        SIZE size{};
        GetTextExtentPoint32W(hdc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
        width = std::max(width, static_cast<int>(size.cx) + 2 * kTextIndent);
    }
    RECT box{x, y, x + width, y + height};
    FillRect(hdc, &box, GetSysColorBrush(COLOR_MENU));
    RECT edge = box;
    DrawEdge(hdc, &edge, EDGE_RAISED, BF_RECT);
    SetBkMode(hdc, TRANSPARENT);
    // Rows start 2 pixels in, matching the 4 pixels of border added to the height.
    int top = y + 2;
    for (const auto& item : items) {
        if (item.flags & MF_SEPARATOR) {
            // A 2-pixel band centred in the separator's 8-pixel row.
            RECT line{x + 4, top + kSeparatorHeight / 2 - 1, x + width - 4, top + kSeparatorHeight / 2 + 1};
            DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
            top += kSeparatorHeight;
            continue;
        }
        SelectObject(hdc, (item.flags & MF_DEFAULT) ? boldFont : normal);
        SetTextColor(hdc, GetSysColor((item.flags & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        RECT text{x + kTextIndent, top, x + width - 4, top + kItemHeight};
        DrawTextW(hdc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        top += kItemHeight;
    }
    // The old font goes back into the DC before the bold one is deleted, since a font still
    // selected into a DC must not be deleted.
    SelectObject(hdc, oldFont);
    DeleteObject(boldFont);
    return box;
}

namespace Automation {

std::optional<OpenMenu> FindOpenMenu(HWND owner) {
    std::lock_guard lock(WaitHubMutex());
    auto t = FindTrackingLocked(owner);
    if (!t) return std::nullopt;
    return OpenMenu{t->menu, t->owner, t->at};
}

std::optional<OpenMenu> WaitForOpenMenu(HWND owner) {
    std::unique_lock lock(WaitHubMutex());
    std::optional<OpenMenu> found;
    // The predicate runs with the hub mutex held; `found` is set only inside it, so the result
    // stays empty if no menu opens within kDefaultWait.
    WaitLocked(lock, kDefaultWait, [&] {
        if (auto t = FindTrackingLocked(owner)) found = OpenMenu{t->menu, t->owner, t->at};
        return found.has_value();
    });
    return found;
}

BOOL ChooseMenuItem(HWND owner, UINT id) {
    auto open = FindOpenMenu(owner);
    if (!open) return FALSE;
    // Only the open menu's own items are searched, so a command inside one of its submenus cannot
    // be chosen.
    for (const auto& item : MenuItems(open->menu)) {
        if (item.submenu || (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) || item.id != id) continue;
        return EndTracking(open->owner, id);
    }
    return FALSE;
}

BOOL DismissMenu(HWND owner) { return EndTracking(owner, 0); }

// Each submenu is an entry of its own in the map, so it counts separately.
size_t MenusInUse() {
    std::lock_guard lock(MenuMutex());
    return Menus().size();
}

}  // namespace Automation
