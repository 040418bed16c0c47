// What the desktop is shown of this process's windows, and the actions it
// sends them, performed here as a user's input on the window's own thread.
#include "Platform/ui/WindowSnapshot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>

#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"
#include "Platform/ui/UiTestSupport.h"
#include "Platform/ui/WinUser.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowActions.h"

namespace {

// The id travels in the HMENU argument, as it does for child windows; the rect becomes position
// and size.
HWND Control(HWND parent, const char16_t* cls, DWORD style, int id, RECT r) {
    return CreateWindowExW(0, cls, u"text", WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

// Every top window starts at (50,60), 200 by 100, with a caption, so its client area lies below
// the caption and frame.
HWND TopWindow(const char16_t* title, DWORD style) {
    return CreateWindowWithProcW(0, &DefWindowProcW, title, WS_POPUP | WS_CAPTION | style, 50, 60, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
}

uint64_t Handle(HWND h) { return reinterpret_cast<uintptr_t>(h); }

// The snapshot must be taken under the hub mutex, as its Locked suffix requires.
PublishedWindows Snapshot() {
    std::lock_guard lock(WaitHubMutex());
    return SnapshotWindowsLocked();
}

// Null when the snapshot lacks the window.
const WindowRecord* Of(const PublishedWindows& state, HWND hwnd) {
    for (const auto& w : state.windows)
        if (w.handle == Handle(hwnd)) return &w;
    return nullptr;
}

const ControlRecord* ControlOf(const WindowRecord& w, HWND hwnd) {
    for (const auto& c : w.controls)
        if (c.handle == Handle(hwnd)) return &c;
    return nullptr;
}

TEST(WindowSnapshot, ShowsEachWindowsPlaceControlsAndStatesWithTheLastBroughtToTheFrontFirst) {
    HWND front = TopWindow(u"Front", WS_VISIBLE);
    HWND button = Control(front, u"Button", WS_VISIBLE, 7, {5, 5, 65, 25});
    HWND page = Control(front, u"Static", 0, 100, {10, 30, 190, 70});  // hidden, as a sheet's other pages
    HWND onPage = Control(page, u"Button", WS_VISIBLE, 7, {2, 3, 42, 13});
    HWND group = Control(front, u"Static", WS_VISIBLE | WS_DISABLED, 101, {0, 0, 1, 1});
    HWND inGroup = Control(group, u"Edit", WS_VISIBLE, 9, {0, 0, 1, 1});
    // Made hidden, so never brought to the front.
    HWND later = TopWindow(u"Later", 0);

    PublishedWindows state = Snapshot();
    // The test executable's file name, read through /proc/self/exe.
    EXPECT_EQ(state.program, u"platform_ui_desktop_test");
    ASSERT_EQ(state.windows.size(), 2u);
    EXPECT_EQ(state.windows[0].handle, Handle(front)) << "shown, so brought to the front; the later one never was";
    // The published handle carries the process id in its upper 32 bits.
    for (const auto& w : state.windows) EXPECT_EQ(w.handle >> 32, static_cast<uint64_t>(getpid()));
    const WindowRecord& f = state.windows[0];
    EXPECT_EQ(f.title, u"Front");
    EXPECT_TRUE(f.shown);
    EXPECT_EQ(f.rect.left, 50);
    // The client top lies below the caption and the dialog frame.
    EXPECT_EQ(f.client.top, 60 + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYDLGFRAME));
    // Five, since nested controls are flattened into the window's list: button, page, onPage,
    // group and inGroup.
    ASSERT_EQ(f.controls.size(), 5u);
    const ControlRecord* b = ControlOf(f, button);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parent, 0u);
    EXPECT_TRUE(b->shown && b->enabled);
    EXPECT_EQ(b->rect.left, 5);
    const ControlRecord* nested = ControlOf(f, onPage);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->parent, Handle(page));
    EXPECT_FALSE(nested->shown) << "its page is hidden";
    // onPage at (2,3) inside page at (10,30) gives 12 and 33.
    EXPECT_EQ(nested->rect.left, 12) << "in the window's client coordinates";
    EXPECT_EQ(nested->rect.top, 33);
    EXPECT_FALSE(ControlOf(f, inGroup)->enabled) << "its parent is disabled";
    EXPECT_FALSE(Of(state, later)->shown);
    // Both button and onPage have id 7; button is shown, while onPage sits on a hidden page.
    EXPECT_EQ(FindControlForUser(front, 7), button) << "the shown one of two with the id";
    ShowWindow(button, SW_HIDE);
    // Hidden now, button is still met first among the window's direct children, before onPage on
    // the page.
    EXPECT_EQ(FindControlForUser(front, 7), button) << "the first of them, when none is shown";
    EXPECT_EQ(FindControlForUser(front, 8), nullptr);

    // Each step is applied to the state the previous one left, and the first window of a fresh
    // snapshot is checked.
    const struct {
        const char* what;
        std::function<void()> act;
        HWND first;
    } order[] = {
        {"a window shown comes to the front", [&] { ShowWindow(later, SW_SHOW); }, later},
        {"one activated comes to the front", [&] { SetForegroundWindow(front); }, front},
        {"one shown without activating stays behind",
         [&] {
             ShowWindow(later, SW_HIDE);
             // SW_SHOWNA shows without activating, so front, activated in the step before, stays
             // first.
             ShowWindow(later, SW_SHOWNA);
         },
         front},
        {"one shown again comes to the front",
         [&] {
             ShowWindow(later, SW_HIDE);
             ShowWindow(later, SW_SHOWNORMAL);
         },
         later},
    };
    for (const auto& o : order) {
        o.act();
        EXPECT_EQ(Snapshot().windows.at(0).handle, Handle(o.first)) << o.what;
    }
    DestroyWindow(front);
    DestroyWindow(later);
    // Destroyed windows drop out of the snapshot.
    EXPECT_TRUE(Snapshot().windows.empty());
}

// The generation counter moves only when a recorded property really changes: setting a value to
// what it already is, or posting a message, leaves it alone.
TEST(WindowSnapshot, OnlyAChangeOfWhatItShowsCountsAsAChange) {
    HWND window = TopWindow(u"Polled", WS_VISIBLE);
    HWND text = Control(window, u"Static", WS_VISIBLE, 1, {0, 0, 50, 10});
    const struct {
        const char* what;
        std::function<void()> act;
        bool changes;
    } cases[] = {
        {"the same text again", [&] { SetWindowTextW(text, u"text"); }, false},
        {"a new text", [&] { SetWindowTextW(text, u"other"); }, true},
        {"enabled again", [&] { EnableWindow(text, TRUE); }, false},
        {"disabled", [&] { EnableWindow(text, FALSE); }, true},
        {"shown again", [&] { ShowWindow(text, SW_SHOW); }, false},
        {"hidden", [&] { ShowWindow(text, SW_HIDE); }, true},
        {"the same style set", [&] { SetWindowLongW(text, GWL_STYLE, GetWindowLongW(text, GWL_STYLE)); }, false},
        {"moved", [&] { MoveWindow(text, 5, 5, 50, 10, TRUE); }, true},
        {"moved to where it is", [&] { MoveWindow(text, 5, 5, 50, 10, TRUE); }, false},
        {"posted a message", [&] { PostMessageW(window, WM_APP, 0, 0); }, false},
    };
    // The cases run in order, so each one's outcome depends on the case before it: "moved to where
    // it is" repeats the move just made.
    for (const auto& c : cases) {
        uint64_t before = 0, after = 0;
        {
            std::lock_guard lock(WaitHubMutex());
            before = UiCore::WindowsGenerationLocked();
        }
        c.act();
        {
            std::lock_guard lock(WaitHubMutex());
            after = UiCore::WindowsGenerationLocked();
        }
        EXPECT_EQ(after != before, c.changes) << c.what;
    }
    DrainQueue();
    DestroyWindow(window);
}

// A window made and served by a thread of its own, as a program's would be.
class ServedWindow {
public:
    // Returns only once the thread has made its windows; `made` is a local of this constructor,
    // used by the thread only before the wait ends.
    ServedWindow() {
        std::promise<void> made;
        m_thread = std::thread([this, &made] {
            // The windows the action test needs: a hidden button (1), a disabled group holding a
            // shown button (3), a non-automatic check box (4), and a disabled top window.
            m_window = TopWindow(u"Served", WS_VISIBLE);
            m_hidden = Control(m_window, u"Button", 0, 1, {0, 0, 40, 20});
            HWND group = Control(m_window, u"Static", WS_VISIBLE | WS_DISABLED, 2, {0, 30, 100, 60});
            Control(group, u"Button", WS_VISIBLE, 3, {0, 0, 40, 20});
            Control(m_window, u"Button", WS_VISIBLE | BS_CHECKBOX, 4, {50, 0, 90, 20});
            m_disabledOwner = TopWindow(u"Disabled", WS_VISIBLE | WS_DISABLED);
            made.set_value();
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            // Destroyed here because only the owner thread may destroy a window.
            DestroyWindow(m_disabledOwner);
            DestroyWindow(m_window);
        });
        made.get_future().wait();
    }
    ~ServedWindow() {
        // The quit goes to the thread that made m_window, ending its loop before the join.
        PostThreadMessageW(GetWindowThreadProcessId(m_window, nullptr), WM_QUIT, 0, 0);
        m_thread.join();
    }

    HWND m_window = nullptr, m_hidden = nullptr, m_disabledOwner = nullptr;

private:
    std::thread m_thread;
};

// An action aimed at a window and, for the kinds that take one, a control id; 0 when none is
// given.
WindowAction On(HWND window, WindowActionKind kind, int32_t control = 0) {
    WindowAction a;
    a.kind = kind;
    a.window = Handle(window);
    a.control = control;
    return a;
}

// Every refused case gives its status with an empty payload; only the picture case succeeds.
TEST(WindowActions, AUserCannotActOnWhatIsMissingHiddenDisabledOrOfAnotherKind) {
    ServedWindow served;
    WindowAction check = On(served.m_window, WindowActionKind::eCheck, 4);
    // Ask for the box to be ticked.
    check.flag = true;
    const struct {
        const char* what;
        WindowAction action;
        DWORD status;
    } cases[] = {
        {"a control the window lacks", On(served.m_window, WindowActionKind::eClick, 9), ERROR_NOT_FOUND},
        {"a hidden button", On(served.m_window, WindowActionKind::eClick, 1), ERROR_INVALID_STATE},
        {"a button in a disabled group", On(served.m_window, WindowActionKind::eClick, 3), ERROR_INVALID_STATE},
        {"a button has no items", On(served.m_window, WindowActionKind::eChoose, 4), ERROR_NOT_SUPPORTED},
        {"a box its program never ticks", check, ERROR_INVALID_STATE},
        {"the close box of a disabled window", On(served.m_disabledOwner, WindowActionKind::eClose), ERROR_INVALID_STATE},
        {"a control is no window of the desktop", On(served.m_hidden, WindowActionKind::eDescribe),
         ERROR_INVALID_WINDOW_HANDLE},
        {"no window at all", On(nullptr, WindowActionKind::eClick, 1), ERROR_INVALID_WINDOW_HANDLE},
    };
    // Performed from the test thread while the served thread handles the windows' messages.
    for (const auto& c : cases) {
        const WindowActionResult result = PerformWindowAction(c.action);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_TRUE(result.payload.empty()) << c.what;
    }
    // What an action answers: the window's client area, as its thread draws it.
    WindowAction picture = On(served.m_window, WindowActionKind::ePicture);
    // Any serial; the result must carry it back unchanged.
    picture.serial = 77;
    const WindowActionResult drawn = PerformWindowAction(picture);
    ASSERT_EQ(drawn.status, ERROR_SUCCESS);
    EXPECT_EQ(drawn.serial, 77u);
    WindowPicture pixels;
    ASSERT_TRUE(DecodePayload(drawn.payload, pixels));
    RECT client{};
    GetClientRect(served.m_window, &client);
    // The picture covers the client area exactly; the client rect's origin is 0,0, so its right
    // and bottom are the size.
    EXPECT_EQ(pixels.width, static_cast<uint32_t>(client.right));
    EXPECT_EQ(pixels.height, static_cast<uint32_t>(client.bottom));
}

}  // namespace
