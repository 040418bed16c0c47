// Menus and the popup menu loop, message boxes and the progress bar, with
// the menu loop and the boxes run on threads of their own and answered
// through the automation calls, as a user would.
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MessageBox.h"
#include "Platform/ui/ProgressBar.h"
#include "Platform/ui/ResourceTable.h"
#include "Platform/ui/UiResources.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

using namespace std::chrono_literals;

// A popup with two commands, a separator, a grayed command and a submenu.
HMENU MakeSample() {
    // The submenu is made first so it can be appended as item 4; the outer menu then owns it.
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 31, u"Inner");
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 11, u"Show");
    AppendMenuW(menu, MF_STRING, 12, u"Hide");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 13, u"Unavailable");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
    return menu;
}

TEST(Menu, ItemsIdsSubmenusAndTheDefault) {
    HMENU menu = MakeSample();
    // Positions: 0 Show (11), 1 Hide (12), 2 separator, 3 Unavailable (13), 4 More (submenu).
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetMenuItemID(menu, 0), 11u);
    EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(-1));  // a submenu has no id
    EXPECT_EQ(GetMenuItemID(menu, 9), static_cast<UINT>(-1));
    HMENU sub = GetSubMenu(menu, 4);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
    EXPECT_EQ(GetMenuItemID(sub, 0), 31u);
    WCHAR text[8] = {};
    // Capacity 8 holds "Hide" and its terminator, so nothing is cut and the answer is the 4
    // characters copied.
    EXPECT_EQ(GetMenuStringW(menu, 12, text, 8, MF_BYCOMMAND), 4);
    EXPECT_EQ(std::u16string(text), u"Hide");
    // Position 3 is "Unavailable"; capacity 4 leaves room for 3 characters plus the terminator.
    EXPECT_EQ(GetMenuStringW(menu, 3, text, 4, MF_BYPOSITION), 3);  // cut, terminated
    EXPECT_EQ(std::u16string(text), u"Una");
    EXPECT_TRUE(GetMenuState(menu, 13, MF_BYCOMMAND) & MF_GRAYED);

    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), static_cast<UINT>(-1));
    EXPECT_TRUE(SetMenuDefaultItem(menu, 1, TRUE));
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 1u);
    // Position 1 is "Hide", so asked by command the default is its id 12.
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 12u);
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_DEFAULT);
    // No item has command 99, so the call fails and the default stays at position 1.
    EXPECT_FALSE(SetMenuDefaultItem(menu, 99, FALSE));

    // Destroying the menu takes its submenus along.
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
    // The submenu went with its parent through DestroyMenu's recursion.
    EXPECT_FALSE(IsMenu(sub));
    SetLastError(0);
    // Handles are never reused, so the destroyed handle stays invalid.
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_EQ(GetMenuItemCount(menu), -1);
}

TEST(Menu, LoadMenuBuildsTheResourcesPopupsWithTheirDefault) {
    ResourceTable table;
    // The table serves LoadMenuW's lookups until the provider is reset to null at the end.
    SetUiResourceProvider(&table);
    MenuTemplate resource;
    // One top-level popup "Tray" holding a command, a separator and a command marked MF_DEFAULT.
    resource.items.push_back(MenuTemplateItem{
        MF_POPUP, 0, u"Tray",
        {MenuTemplateItem{MF_STRING, 752, u"Show", {}}, MenuTemplateItem{MF_SEPARATOR, 0, u"", {}},
         MenuTemplateItem{MF_STRING | MF_DEFAULT, 754, u"About", {}}}});
    table.AddMenu(nullptr, 101, resource);

    HMENU bar = LoadMenuW(nullptr, MAKEINTRESOURCEW(101));
    ASSERT_NE(bar, nullptr);
    HMENU popup = GetSubMenu(bar, 0);
    ASSERT_NE(popup, nullptr);
    const auto items = MenuItems(popup);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 752u);
    EXPECT_EQ(items[0].text, u"Show");
    EXPECT_TRUE(items[1].flags & MF_SEPARATOR);
    // BuildMenu turned the template's MF_DEFAULT into the popup's default item, so by command it
    // is 754.
    EXPECT_EQ(GetMenuDefaultItem(popup, FALSE, 0), 754u);
    DestroyMenu(bar);

    SetLastError(0);
    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(102)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    SetUiResourceProvider(nullptr);
}

// A window on a thread of its own that opens `menu` when it hears WM_USER
// (after setting a 2-second timer) and records the commands and timers it gets.
class MenuOwner {
public:
    explicit MenuOwner(HMENU menu, UINT flags = 0) : m_menu(menu), m_flags(flags) {
        // Runs on the owner's thread. The timer is set before TrackPopupMenu so it falls due while
        // the menu loop runs; a non-zero wParam picks the menu to show. m_result is stored before
        // m_returns and m_returned, so a test that sees either also sees the result.
        m_recorder.answer = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
            if (message == WM_USER) {
                SetTimer(hwnd, 7, 2000, nullptr);
                HMENU shown = wParam ? reinterpret_cast<HMENU>(wParam) : m_menu;
                m_result = TrackPopupMenu(shown, m_flags, 40, 50, 0, hwnd, nullptr);
                ++m_returns;
                m_returned = true;
                return true;
            }
            return false;
        };
        // The window is made on this thread so it belongs to it, as TrackPopupMenu requires. The
        // loop ends on WM_QUIT, which includes one posted again by an open menu's loop.
        m_thread = std::make_unique<TestThread>([this] {
            m_hwnd = MakeRecordedWindow(m_recorder);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            m_quitSeen = true;
            DestroyWindow(m_hwnd);
        });
        // Waits for the window so Open and the tests can use m_hwnd right away.
        Automation::WaitUntil([this] { return m_hwnd.load() != nullptr; });
    }
    ~MenuOwner() {
        // A quit that arrives while a menu is open dismisses the menu and is posted again, so the
        // thread still ends and Join returns.
        PostThreadMessageW(GetWindowThreadProcessId(m_hwnd, nullptr), WM_QUIT, 0, 0);
        m_thread->Join();
    }
    // Opens `menu`, or the owner's own.
    void Open(HMENU menu = nullptr) { PostMessageW(m_hwnd, WM_USER, reinterpret_cast<WPARAM>(menu), 0); }

    HMENU m_menu;
    UINT m_flags;
    Recorder m_recorder;
    std::atomic<HWND> m_hwnd{nullptr};
    // -1 until TrackPopupMenu returns.
    std::atomic<BOOL> m_result{-1};
    std::atomic<bool> m_returned{false};
    std::atomic<int> m_returns{0};
    std::atomic<bool> m_quitSeen{false};
    std::unique_ptr<TestThread> m_thread;
};

TEST(TrackPopupMenu, TheChosenCommandReachesTheOwnerAndTimersGoOnMeanwhile) {
    ManualClockScope time;
    HMENU menu = MakeSample();
    MenuOwner owner(menu);
    owner.Open();
    auto open = Automation::WaitForOpenMenu(owner.m_hwnd);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->menu, menu);
    EXPECT_EQ(open->at.x, 40);
    EXPECT_EQ(open->at.y, 50);

    // The menu loop dispatches the owner's timer while the menu is open.
    time.clock.Advance(2000);
    ASSERT_TRUE(Automation::WaitUntil([&] { return owner.m_recorder.Count(WM_TIMER) >= 1; }));
    // A WM_TIMER recorded before TrackPopupMenu returned means the menu loop dispatched it.
    EXPECT_FALSE(owner.m_returned);

    // Separators, grayed items, submenus and unknown ids cannot be chosen.
    EXPECT_FALSE(Automation::ChooseMenuItem(owner.m_hwnd, 13));
    EXPECT_FALSE(Automation::ChooseMenuItem(owner.m_hwnd, 31));
    EXPECT_FALSE(Automation::ChooseMenuItem(owner.m_hwnd, 0));
    EXPECT_TRUE(Automation::ChooseMenuItem(owner.m_hwnd, 12));
    // WM_COMMAND is posted just before TrackPopupMenu returns and is dispatched only after the
    // WM_USER handler has stored m_result, so the check after this wait is not racy.
    ASSERT_TRUE(Automation::WaitUntil([&] { return owner.m_recorder.Count(WM_COMMAND) == 1; }));
    EXPECT_EQ(owner.m_result, TRUE);
    EXPECT_FALSE(Automation::FindOpenMenu(owner.m_hwnd));
    for (const auto& e : owner.m_recorder.Entries())
        if (e.message == WM_COMMAND) {
            // The high word, the notification code, is 0.
            EXPECT_EQ(e.wParam, MAKEWPARAM(12, 0));
        }
    DestroyMenu(menu);
}

TEST(TrackPopupMenu, DismissingSendsNothingAndReturnCmdAnswersTheChoice) {
    HMENU menu = MakeSample();
    {
        MenuOwner owner(menu);
        owner.Open();
        ASSERT_TRUE(Automation::WaitForOpenMenu(owner.m_hwnd));
        // Dismissing ends the menu with choice 0, so nothing is posted and the result is still
        // TRUE.
        EXPECT_TRUE(Automation::DismissMenu(owner.m_hwnd));
        ASSERT_TRUE(Automation::WaitUntil([&] { return owner.m_returned.load(); }));
        EXPECT_EQ(owner.m_result, TRUE);
        // The entry was removed when its loop left, so there is nothing to dismiss.
        EXPECT_FALSE(Automation::DismissMenu(owner.m_hwnd));  // nothing open any more
    }
    {
        MenuOwner owner(menu, TPM_RETURNCMD);
        owner.Open();
        ASSERT_TRUE(Automation::WaitForOpenMenu(owner.m_hwnd));
        EXPECT_TRUE(Automation::ChooseMenuItem(owner.m_hwnd, 11));
        ASSERT_TRUE(Automation::WaitUntil([&] { return owner.m_returned.load(); }));
        // With TPM_RETURNCMD the chosen id is the return value.
        EXPECT_EQ(owner.m_result, 11);
        EXPECT_EQ(owner.m_recorder.Count(WM_COMMAND), 0u);  // the command is the result instead
    }
    DestroyMenu(menu);
}

TEST(TrackPopupMenu, OpeningAMenuAgainClosesTheOpenOneAndTheChoiceReachesTheOwner) {
    // The second opening is dispatched by the first menu's loop, as a second
    // right click on a tray icon is.
    HMENU first = MakeSample();
    HMENU second = MakeSample();
    MenuOwner owner(first);
    owner.Open();
    ASSERT_TRUE(Automation::WaitForOpenMenu(owner.m_hwnd));
    // Posted to the window and dispatched by the first menu's loop, so a nested TrackPopupMenu
    // marks the first one ended. The nested call returns first, then the outer one with no choice,
    // which is why only one WM_COMMAND arrives and m_returns reaches 2.
    owner.Open(second);
    // Only the second is open: it is the one the user sees and chooses from.
    ASSERT_TRUE(Automation::WaitUntil([&] {
        const auto open = Automation::FindOpenMenu(owner.m_hwnd);
        return open && open->menu == second;
    }));
    EXPECT_TRUE(Automation::ChooseMenuItem(owner.m_hwnd, 11));
    ASSERT_TRUE(Automation::WaitUntil([&] { return owner.m_recorder.Count(WM_COMMAND) == 1 && owner.m_returns == 2; }));
    for (const auto& e : owner.m_recorder.Entries()) {
        if (e.message == WM_COMMAND) EXPECT_EQ(e.wParam, MAKEWPARAM(11, 0));
    }
    EXPECT_FALSE(Automation::FindOpenMenu(owner.m_hwnd));
    DestroyMenu(first);
    DestroyMenu(second);
}

TEST(TrackPopupMenu, AQuitClosesTheMenuAndReachesTheLoopAbove) {
    HMENU menu = MakeSample();
    MenuOwner owner(menu);
    owner.Open();
    ASSERT_TRUE(Automation::WaitForOpenMenu(owner.m_hwnd));
    // The quit goes to the owner's thread while the menu is open; TrackPopupMenu posts it again
    // and returns, and then the outer loop ends and sets m_quitSeen.
    PostThreadMessageW(GetWindowThreadProcessId(owner.m_hwnd, nullptr), WM_QUIT, 0, 0);
    ASSERT_TRUE(Automation::WaitUntil([&] { return owner.m_quitSeen.load(); }));
    // Set before the outer loop saw its quit, so the menu call returned first.
    EXPECT_TRUE(owner.m_returned);
    EXPECT_EQ(owner.m_recorder.Count(WM_COMMAND), 0u);
    DestroyMenu(menu);
}

TEST(TrackPopupMenu, RefusesBadHandlesAndOtherThreadsWindows) {
    HMENU menu = MakeSample();
    Recorder recorder;
    HWND mine = MakeRecordedWindow(recorder);
    SetLastError(0);
    // 0x1 can never be a handle from NewMenu, whose handles start at 0x4004.
    EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x1), 0, 0, 0, 0, mine, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    {
        MenuOwner other(menu);
        // The window belongs to the owner's thread, not to this test thread.
        EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, other.m_hwnd, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_WINDOW_OF_OTHER_THREAD);
    }
    DestroyWindow(mine);
    DestroyMenu(menu);
}

TEST(TrackPopupMenu, AnOpenMenuDrawsItsItems) {
    // Draws without any menu being tracked.
    HMENU menu = MakeSample();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 200);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT white{0, 0, 200, 200};
    FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT box = DrawPopupMenu(dc, menu, 10, 10);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    // The width is at least 60, so the right edge is at least 70.
    EXPECT_GT(box.right, 60);
    // Four items and a separator.
    EXPECT_EQ(box.bottom - box.top, 4 + 4 * 18 + 8);
    // (12, 12) lies inside the box drawn at (10, 10); (5, 5) lies outside it and stays white.
    EXPECT_NE(GetPixel(dc, 12, 12), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyMenu(menu);
}

// A message box on a thread of its own; its answer once it closes.
struct BoxRun {
    // m_caption is declared before m_thread, so the caption exists before the thread passes it to
    // MessageBoxW, which blocks until the box closes. Wait finds the box by its caption; Answer
    // joins the thread.
    explicit BoxRun(UINT type, std::u16string caption = u"Question")
        : m_caption(std::move(caption)),
          m_thread([this, type] { m_answer = MessageBoxW(nullptr, u"Hide the icon?", m_caption.c_str(), type); }) {}
    HWND Wait() { return Automation::WaitForTopWindow(m_caption); }
    int Answer() {
        m_thread.Join();
        return m_answer;
    }
    std::u16string m_caption;
    std::atomic<int> m_answer{-1};
    TestThread m_thread;
};

TEST(MessageBox, EachButtonAnswersItsOwnId) {
    const struct {
        UINT type;
        std::vector<int> buttons;
    } cases[] = {
        {MB_OK, {IDOK}},
        {MB_OKCANCEL | MB_ICONWARNING, {IDOK, IDCANCEL}},
        {MB_YESNO, {IDYES, IDNO}},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
    };
    for (const auto& c : cases) {
        // Each button of each type gets a fresh box, which that button closes.
        for (int pressed : c.buttons) {
            BoxRun run(c.type);
            HWND box = run.Wait();
            ASSERT_NE(box, nullptr);
            for (int id : c.buttons) EXPECT_NE(Automation::FindControl(box, id), nullptr) << id;
            EXPECT_EQ(Automation::ControlText(box, kMessageBoxTextId), u"Hide the icon?");
            // An icon control exists exactly when the type carries an icon bit.
            EXPECT_EQ(Automation::FindControl(box, kMessageBoxIconId) != nullptr, (c.type & MB_ICONMASK) != 0);
            ASSERT_TRUE(Automation::ClickControl(box, pressed));
            EXPECT_EQ(run.Answer(), pressed) << c.type;
        }
    }
}

TEST(MessageBox, EscapeCancelsOnlyABoxThatCanCancel) {
    {
        BoxRun run(MB_OKCANCEL | MB_DEFBUTTON2);
        HWND box = run.Wait();
        ASSERT_NE(box, nullptr);
        // With a Cancel button, Escape closes the box as IDCANCEL.
        EXPECT_EQ(Automation::PressKey(box, VK_ESCAPE), TRUE);
        EXPECT_EQ(run.Answer(), IDCANCEL);
    }
    {
        BoxRun run(MB_YESNO);
        HWND box = run.Wait();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(Automation::PressKey(box, VK_ESCAPE));
        // Waits until the Escape has been handled, so the box still being visible afterwards shows
        // it was ignored.
        ASSERT_TRUE(Automation::WaitForIdle(box));
        EXPECT_TRUE(IsWindowVisible(box));  // a yes-or-no question needs its answer
        ASSERT_TRUE(Automation::ClickControl(box, IDNO));
        EXPECT_EQ(run.Answer(), IDNO);
    }
    // The second button is the default one with MB_DEFBUTTON2.
    BoxRun run(MB_OKCANCEL | MB_DEFBUTTON2);
    HWND box = run.Wait();
    ASSERT_NE(box, nullptr);
    // DM_GETDEFID answers the default id in the low word and DC_HASDEFID in the high word.
    EXPECT_EQ(SendMessageW(box, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
    ASSERT_TRUE(Automation::ClickControl(box, IDOK));
    EXPECT_EQ(run.Answer(), IDOK);
}

TEST(MessageBox, AnUnknownTypeMakesNoBox) {
    SetLastError(0);
    // No box is made; the call answers 0 and sets ERROR_INVALID_PARAMETER.
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", 0x0E), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProgressBar, PositionsStayInsideTheRangeAndFillTheBar) {
    HWND bar = CreateWindowExW(0, kProgressClass.data(), u"", WS_POPUP | WS_VISIBLE | PBS_SMOOTH, 0, 0, 104, 14,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    // wParam TRUE asks for the low limit and FALSE for the high one; the defaults are 0 and 100.
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    const struct {
        int set;
        int held;
    } cases[] = {{50, 50}, {150, 100}, {-5, 0}, {100, 100}, {0, 0}};
    int previous = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(c.set), 0), previous);
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), c.held) << c.set;
        previous = c.held;
    }
    // 15 is halfway through 10..20, so about the left half of the 104-pixel bar is filled: x 30
    // falls inside the fill and x 80 beyond it.
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(10, 20));
    SendMessageW(bar, PBM_SETPOS, 15, 0);
    // The returned bitmap belongs to the caller, which deletes it below.
    HBITMAP half = Automation::Render(bar);
    ASSERT_NE(half, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, half);
    // The left half is filled, the right half is not.
    EXPECT_EQ(GetPixel(dc, 30, 7), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_NE(GetPixel(dc, 80, 7), GetSysColor(COLOR_HIGHLIGHT));
    SelectObject(dc, old);
    DeleteObject(half);
    DeleteDC(dc);
    DestroyWindow(bar);
}

}  // namespace
