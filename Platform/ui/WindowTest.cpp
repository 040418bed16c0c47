/*
 * Exercises the window layer's Win32-style calls: creation and its refusal, destruction order and
 * thread ownership, text, visibility, enabling, frame and child geometry, child lookup and
 * z-order, subclassing, properties, lookup by title, and icons. Most tests make windows through
 * MakeRecordedWindow with a Recorder, whose `answer` callback can supply a reply for a message by
 * returning true or decline it by returning false, and whose counts show which messages arrived.
 * The WindowCalls fixture drains the thread's queue before and after each test.
 */
#include <gtest/gtest.h>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/sync/Sync.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

class WindowCalls : public testing::Test {
protected:
    void SetUp() override { DrainQueue(); }
    void TearDown() override { DrainQueue(); }
};

// Filled by the hook with how many messages the Recorder had logged when HCBT_CREATEWND arrived.
std::vector<UINT> g_hookSeen;
HHOOK g_hook = nullptr;
LRESULT CALLBACK SeeCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        // The window exists but has had no message yet.
        auto* r = reinterpret_cast<Recorder*>(reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->lpCreateParams);
        g_hookSeen.push_back(static_cast<UINT>(r->Entries().size()));
        EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(wParam)));
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

TEST_F(WindowCalls, CreationSendsNcCreateThenCreateAndCanBeRefused) {
    Recorder r;
    g_hookSeen.clear();
    // Hooked on this thread only, for the one creation that follows.
    g_hook = SetWindowsHookExW(WH_CBT, &SeeCreation, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    HWND hwnd = MakeRecordedWindow(r, WS_POPUP);
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    // One creation seen, before any message had reached the window.
    EXPECT_EQ(g_hookSeen, std::vector<UINT>{0});
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(r.Messages({WM_NCCREATE, WM_CREATE}), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    WCHAR text[32];
    // 8 is the length of the title "recorded".
    EXPECT_EQ(InternalGetWindowText(hwnd, text, 32), 8);
    EXPECT_EQ(std::u16string(text), u"recorded");
    DestroyWindow(hwnd);

    Recorder refusing;
    refusing.answer = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CREATE) return false;
        // -1 from WM_CREATE refuses creation, and CreateWindowEx then gives null.
        result = -1;
        return true;
    };
    EXPECT_EQ(MakeRecordedWindow(refusing), nullptr);
    EXPECT_EQ(refusing.Count(WM_NCDESTROY), 1u);  // made and destroyed again
    // Cleared so that the errors read below are the calls' own.
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    // WS_CHILD without a parent is refused with its own error.
    EXPECT_EQ(CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

TEST_F(WindowCalls, DestructionGoesParentFirstThenChildrenAndOwnedWindows) {
    std::vector<std::pair<char, UINT>> order;
    std::mutex m;
    Recorder parent, child, owned;
    auto log = [&](char who) {
        // Returns false, so every reply is left to the Recorder's default; only the two
        // destruction messages are logged.
        return [&, who](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
            if (message == WM_DESTROY || message == WM_NCDESTROY) {
                std::lock_guard lock(m);
                order.emplace_back(who, message);
            }
            return false;
        };
    };
    parent.answer = log('p');
    child.answer = log('c');
    owned.answer = log('o');
    HWND p = MakeRecordedWindow(parent);
    HWND c = MakeRecordedWindow(child, WS_CHILD | WS_VISIBLE, p, 5);
    HWND o = MakeRecordedWindow(owned, WS_POPUP, p);
    EXPECT_EQ(GetParent(c), p);
    EXPECT_EQ(GetParent(o), p);  // a popup's parent is its owner
    EXPECT_EQ(GetWindow(o, GW_OWNER), p);
    EXPECT_TRUE(DestroyWindow(p));
    // The owned popup is destroyed completely first; the parent then gets WM_DESTROY before its
    // child, and WM_NCDESTROY after it.
    const std::vector<std::pair<char, UINT>> expected = {
        {'o', WM_DESTROY}, {'o', WM_NCDESTROY}, {'p', WM_DESTROY}, {'c', WM_DESTROY}, {'c', WM_NCDESTROY},
        {'p', WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(p));
    EXPECT_FALSE(IsWindow(c));
    EXPECT_FALSE(IsWindow(o));
    // A destroyed handle cannot be destroyed again.
    EXPECT_FALSE(DestroyWindow(p));
}

TEST_F(WindowCalls, OnlyTheOwnerThreadDestroysAWindow) {
    Recorder r;
    HWND hwnd = MakeRecordedWindow(r);
    BOOL destroyed = TRUE;
    DWORD error = 0;
    TestThread([&] {
        destroyed = DestroyWindow(hwnd);
        error = GetLastError();
    }).Join();
    EXPECT_FALSE(destroyed);
    // Another thread's DestroyWindow fails with ERROR_ACCESS_DENIED, and the window survives.
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(IsWindow(hwnd));
    DestroyWindow(hwnd);
}

TEST_F(WindowCalls, TextIsSetAndReadWithTruncation) {
    Recorder r;
    HWND hwnd = MakeRecordedWindow(r);
    EXPECT_TRUE(SetWindowTextW(hwnd, u"Order Supplies"));
    EXPECT_EQ(r.Count(WM_SETTEXT), 1u);
    WCHAR buffer[6];
    // A six-character buffer holds five characters and the terminator, and the count returned is
    // those five.
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 6), 5);
    EXPECT_EQ(std::u16string(buffer), u"Order");
    // The stored text is whole: "Order Supplies" is 14 characters.
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 14);
    // Null clears the text.
    EXPECT_TRUE(SetWindowTextW(hwnd, nullptr));
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 0);
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 0), 0);
    DestroyWindow(hwnd);
    // Fails on a destroyed window.
    EXPECT_FALSE(SetWindowTextW(hwnd, u"x"));
}

TEST_F(WindowCalls, VisibilityAndEnablingReportThePreviousState) {
    Recorder pr, cr;
    HWND parent = MakeRecordedWindow(pr, WS_POPUP);
    HWND child = MakeRecordedWindow(cr, WS_CHILD | WS_VISIBLE, parent, 1);
    EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
    // ShowWindow answers whether the window was visible before: false the first time, true when it
    // is shown again.
    EXPECT_FALSE(ShowWindow(parent, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(parent, SW_SHOW));
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
    // A single WM_SHOWWINDOW reached the child over the three calls.
    EXPECT_EQ(cr.Count(WM_SHOWWINDOW), 1u);
    ShowWindow(parent, SW_SHOWMINIMIZED);
    EXPECT_TRUE(IsIconic(parent));
    ShowWindow(parent, SW_RESTORE);
    EXPECT_FALSE(IsIconic(parent));

    EXPECT_FALSE(EnableWindow(child, FALSE));  // was enabled
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, FALSE));   // was disabled already
    // Disabling an already disabled window sends no second WM_ENABLE.
    EXPECT_EQ(cr.Count(WM_ENABLE), 1u);
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_TRUE(IsWindowEnabled(child));
    DestroyWindow(parent);
}

TEST_F(WindowCalls, GeometryOfFramesAndChildren) {
    Recorder pr, cr;
    // A captioned dialog frame: 3 pixels around, 19 more for the caption.
    HWND top = MakeRecordedWindow(pr, WS_POPUP | WS_CAPTION, nullptr, 0, RECT{100, 50, 406, 350});
    RECT client{};
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 300 - 25);
    HWND child = MakeRecordedWindow(cr, WS_CHILD | WS_VISIBLE, top, 7, RECT{10, 20, 60, 40});
    RECT window{};
    GetWindowRect(child, &window);
    // The child sits at (10,20) in a client area whose origin is 3 right of and 22 below the frame
    // corner (100,50).
    EXPECT_EQ(window.left, 100 + 3 + 10);
    EXPECT_EQ(window.top, 50 + 22 + 20);
    POINT p{0, 0};
    // The child's client origin maps to screen x 113, and back into top's client area to (10,20).
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 113);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    EXPECT_TRUE(MoveWindow(child, 30, 40, 10, 10, TRUE));
    // A move that resizes sends one WM_SIZE.
    EXPECT_EQ(cr.Count(WM_SIZE), 1u);
    GetWindowRect(child, &window);
    EXPECT_EQ(window.right - window.left, 10);
    RECT mapped{0, 0, 1, 1};
    // Two points, so the whole rect maps; the child's client origin in top's client area is its
    // new place (30,40).
    MapWindowPoints(child, top, reinterpret_cast<LPPOINT>(&mapped), 2);
    EXPECT_EQ(mapped.left, 30);
    EXPECT_EQ(mapped.top, 40);
    DestroyWindow(top);
}

TEST_F(WindowCalls, ChildrenAreFoundByIdAndWalkedInZOrder) {
    Recorder pr, a, b;
    HWND parent = MakeRecordedWindow(pr);
    HWND first = MakeRecordedWindow(a, WS_CHILD, parent, 1001);
    HWND second = MakeRecordedWindow(b, WS_CHILD, parent, 1002);
    EXPECT_EQ(GetDlgItem(parent, 1002), second);
    EXPECT_EQ(GetDlgCtrlID(first), 1001);
    SetLastError(0);
    EXPECT_EQ(GetDlgItem(parent, 9), nullptr);
    // A missing id sets ERROR_CONTROL_ID_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
    // Children are in creation order, the first made first.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_TRUE(IsChild(parent, second));
    // HWND_TOP puts second first, and enumeration then follows the new order.
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), second);
    std::vector<HWND> seen;
    EnumChildWindows(
        parent, [](HWND h, LPARAM l) { reinterpret_cast<std::vector<HWND>*>(l)->push_back(h); return TRUE; },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{second, first}));
    DestroyWindow(parent);
}

namespace {
// The procedure Doubling replaces; it is set before any WM_APP is sent.
WNDPROC g_previous = nullptr;
LRESULT CALLBACK Doubling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The previous procedure's reply, doubled: 21 becomes 42.
    if (message == WM_APP) return 2 * CallWindowProcW(g_previous, hwnd, message, wParam, lParam);
    return CallWindowProcW(g_previous, hwnd, message, wParam, lParam);
}
}  // namespace

TEST_F(WindowCalls, SubclassingChainsProceduresAndPropertiesIgnoreCase) {
    Recorder r;
    r.answer = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_APP) return false;
        result = static_cast<LRESULT>(wParam);
        return true;
    };
    HWND hwnd = MakeRecordedWindow(r);
    // SetWindowLongPtrW gives back the procedure it replaced, which Doubling then calls.
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Doubling)));
    EXPECT_EQ(g_previous, &RecorderProc);
    EXPECT_EQ(SendMessageW(hwnd, WM_APP, 21, 0), 42);

    int data = 0;
    // Property names match without regard to case.
    EXPECT_TRUE(SetPropW(hwnd, u"kPropWeblink", &data));
    EXPECT_EQ(GetPropW(hwnd, u"KPROPWEBLINK"), &data);
    EXPECT_EQ(RemovePropW(hwnd, u"kpropweblink"), &data);
    EXPECT_EQ(GetPropW(hwnd, u"kPropWeblink"), nullptr);
    SetLastError(0);
    // DWLP_USER is only for dialogs, so here it gives 0 with ERROR_INVALID_INDEX.
    EXPECT_EQ(GetWindowLongPtrW(hwnd, DWLP_USER), 0);  // not a dialog
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    DestroyWindow(hwnd);
}

TEST_F(WindowCalls, TopLevelWindowsAreFoundByTitle) {
    Recorder r;
    HWND hwnd = MakeRecordedWindow(r);
    SetWindowTextW(hwnd, u"Varnel Photo Printer 770");
    // Titles match without regard to case, and a class that differs gives null.
    EXPECT_EQ(FindWindowW(nullptr, u"varnel photo printer 770"), hwnd);
    EXPECT_EQ(FindWindowW(u"Static", u"Varnel Photo Printer 770"), nullptr);
    DWORD pid = 0;
    // Answers the owner thread's id and writes the process id.
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), GetCurrentThreadId());
    EXPECT_NE(pid, 0u);
    DestroyWindow(hwnd);
    EXPECT_EQ(FindWindowW(nullptr, u"Varnel Photo Printer 770"), nullptr);
}

TEST(WindowIcons, EachIconIsKeptAndTheOldOneAnswered) {
    Recorder r;
    HWND hwnd = MakeRecordedWindow(r);
    // Distinct nonzero values, only stored and answered back.
    const LPARAM big = 0x10, small = 0x20;
    // WM_SETICON answers the icon it replaced, 0 at first.
    EXPECT_EQ(SendMessageW(hwnd, WM_SETICON, ICON_BIG, big), 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_SETICON, ICON_SMALL, small), 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), big);
    EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), small);
    // Setting 0 answers the old icon and clears the slot.
    EXPECT_EQ(SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0), big);
    EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
    DestroyWindow(hwnd);
}
