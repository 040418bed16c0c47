/*
 * Tests how windows get painted. Invalidation leads to one WM_PAINT, with the background erased
 * inside BeginPaint, and a partial invalidation repaints only its rectangle. Hidden windows wait
 * until shown, UpdateWindow paints at once and ValidateRect cancels a pending paint. A parent
 * paints before its child, and the child stays clipped to its own rectangle; a window owned by
 * another thread can be rendered into a bitmap or a memory DC. Most tests share the PaintRed
 * answer and check the outcome as pixels through PixelOf, as well as through the recorded
 * messages.
 */
#include <gtest/gtest.h>

#include "Platform/gdi/Gdi.h"
#include "Platform/sync/Sync.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class Paint : public testing::Test {
protected:
    void SetUp() override { DrainQueue(); }
    void TearDown() override { DrainQueue(); }
};

// Erases in blue and paints a red square over the whole update area.
bool PaintRed(HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    // Sets result and answers true only for WM_ERASEBKGND (1, background done) and WM_PAINT (0);
    // every other message gets false.
    if (message == WM_ERASEBKGND) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        HBRUSH blue = CreateSolidBrush(kBlue);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, blue);
        DeleteObject(blue);
        result = 1;
        return true;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT everywhere{-100, -100, 1000, 1000};
        HBRUSH red = CreateSolidBrush(kRed);
        FillRect(dc, &everywhere, red);  // the DC keeps it to the update area
        DeleteObject(red);
        EndPaint(hwnd, &ps);
        result = 0;
        return true;
    }
    return false;
}

// Samples one pixel in client coordinates through a fresh window DC, and releases that DC before
// returning the color.
COLORREF PixelOf(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

}  // namespace

TEST_F(Paint, InvalidatingMakesOneWmPaintWithEraseFirst) {
    Recorder r;
    r.answer = PaintRed;
    HWND hwnd = MakeRecordedWindow(r);
    PumpPending();
    // WM_PAINT is recorded first because BeginPaint sends WM_ERASEBKGND from inside the WM_PAINT
    // handler; the blue erase still lands before the red fill.
    EXPECT_EQ(r.Messages({WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_EQ(PixelOf(hwnd, 5, 5), kRed);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // validated by BeginPaint

    // Only the invalidated part is painted again; without erase, no WM_ERASEBKGND.
    HDC dc = GetDC(hwnd);
    // Whitens the whole 100 by 80 client area directly, without invalidating, so any pixel the
    // next paint leaves alone stays white.
    RECT all{0, 0, 100, 80};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(hwnd, dc);
    RECT part{10, 10, 20, 20};
    // FALSE asks for no erase, so the WM_ERASEBKGND count taken next must not grow.
    InvalidateRect(hwnd, &part, FALSE);
    const size_t erases = r.Count(WM_ERASEBKGND);
    PumpPending();
    EXPECT_EQ(r.Count(WM_ERASEBKGND), erases);
    EXPECT_EQ(PixelOf(hwnd, 10, 10), kRed);
    EXPECT_EQ(PixelOf(hwnd, 19, 19), kRed);
    // RECT right and bottom edges are exclusive: {10, 10, 20, 20} covers pixels 10 through 19, so
    // 20,20 and 9,10 stay white.
    EXPECT_EQ(PixelOf(hwnd, 20, 20), RGB(255, 255, 255));
    EXPECT_EQ(PixelOf(hwnd, 9, 10), RGB(255, 255, 255));
    DestroyWindow(hwnd);
}

TEST_F(Paint, HiddenWindowsAreNotPaintedUntilShown) {
    Recorder r;
    r.answer = PaintRed;
    HWND hwnd = MakeRecordedWindow(r, WS_POPUP);
    // The popup has no WS_VISIBLE, so even a full invalidation with erase yields no WM_PAINT while
    // it stays hidden.
    InvalidateRect(hwnd, nullptr, TRUE);
    PumpPending();
    EXPECT_EQ(r.Count(WM_PAINT), 0u);
    ShowWindow(hwnd, SW_SHOW);
    PumpPending();
    EXPECT_EQ(r.Count(WM_PAINT), 1u);
    DestroyWindow(hwnd);
}

TEST_F(Paint, UpdateWindowPaintsAtOnceAndValidateCancels) {
    Recorder r;
    r.answer = PaintRed;
    HWND hwnd = MakeRecordedWindow(r);
    // No pumping here: UpdateWindow sends WM_PAINT straight to the window, so the count is already
    // 1 when it returns.
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(r.Count(WM_PAINT), 1u);
    EXPECT_TRUE(UpdateWindow(hwnd));  // nothing left to paint
    EXPECT_EQ(r.Count(WM_PAINT), 1u);
    InvalidateRect(hwnd, nullptr, TRUE);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    // A whole-window invalidation gives an update rectangle spanning the full client width of 100.
    EXPECT_EQ(update.right, 100);
    // A null rectangle empties the whole update region, so GetUpdateRect reports nothing and
    // pumping brings no second WM_PAINT.
    ValidateRect(hwnd, nullptr);
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
    PumpPending();
    EXPECT_EQ(r.Count(WM_PAINT), 1u);
    DestroyWindow(hwnd);
}

TEST_F(Paint, AParentPaintsBeforeItsChildrenAndOnlyOverItsOwnArea) {
    std::vector<char> order;
    Recorder pr, cr;
    pr.answer = [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT& res) {
        if (m == WM_PAINT) order.push_back('p');
        return PaintRed(h, m, w, l, res);
    };
    cr.answer = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT& res) {
        if (m != WM_PAINT) return false;
        order.push_back('c');
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // Fills far beyond the child's 20 by 20 size; the pixel checks below show the child's DC
        // clips this.
        RECT rc{0, 0, 500, 500};
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(dc, &rc, green);
        DeleteObject(green);
        EndPaint(h, &ps);
        (void)w;
        res = 0;
        return true;
    };
    HWND parent = MakeRecordedWindow(pr, WS_POPUP, nullptr, 0, RECT{0, 0, 100, 100});
    HWND child = MakeRecordedWindow(cr, WS_CHILD | WS_VISIBLE, parent, 3, RECT{20, 20, 40, 40});
    // The child was made visible inside a hidden popup, so both paint for the first time when the
    // parent is shown.
    ShowWindow(parent, SW_SHOW);
    PumpPending();
    EXPECT_EQ(order, (std::vector<char>{'p', 'c'}));
    // The child covers parent pixels 20 through 39, so its corners read green while 19,19 and
    // 40,40 keep the parent's red.
    EXPECT_EQ(PixelOf(parent, 20, 20), RGB(0, 255, 0));
    EXPECT_EQ(PixelOf(parent, 39, 39), RGB(0, 255, 0));
    EXPECT_EQ(PixelOf(parent, 40, 40), kRed);  // the child's painting stays in its rectangle
    EXPECT_EQ(PixelOf(parent, 19, 19), kRed);
    // Hiding the child repaints the parent where it was.
    ShowWindow(child, SW_HIDE);
    PumpPending();
    // 25,25 was green under the child; red here shows the parent got a WM_PAINT for the area the
    // child uncovered.
    EXPECT_EQ(PixelOf(parent, 25, 25), kRed);
    DestroyWindow(parent);
}

TEST_F(Paint, RenderingPaintsAHiddenWindowForATestOnAnotherThread) {
    Recorder r;
    r.answer = PaintRed;
    HWND hwnd = nullptr;
    DWORD id = 0;
    // Manual-reset event, set by the UI thread after hwnd and id are written, so the main thread
    // reads them only afterwards.
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TestThread ui([&] {
        hwnd = MakeRecordedWindow(r, WS_POPUP);
        id = GetCurrentThreadId();
        SetEvent(made);
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
        DestroyWindow(hwnd);
    });
    WaitForSingleObject(made, INFINITE);
    HBITMAP shot = Automation::Render(hwnd);
    ASSERT_NE(shot, nullptr);
    BITMAP bm{};
    GetObjectW(shot, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 100);
    EXPECT_EQ(bm.bmHeight, 80);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    EXPECT_EQ(GetPixel(dc, 50, 40), kRed);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    // Into a memory DC, at an offset.
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(memory, 200, 200);
    HGDIOBJ previous = SelectObject(memory, canvas);
    // At offset 50,60 the 100 by 80 window covers 50..149 across and 60..139 down; the four checks
    // probe just inside and just outside two corners.
    EXPECT_TRUE(Automation::RenderTo(hwnd, memory, 50, 60));
    EXPECT_EQ(GetPixel(memory, 49, 60), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(memory, 50, 60), kRed);
    EXPECT_EQ(GetPixel(memory, 149, 139), kRed);
    EXPECT_EQ(GetPixel(memory, 150, 140), RGB(255, 255, 255));
    SelectObject(memory, previous);
    DeleteObject(canvas);
    DeleteDC(memory);
    // The painting ran on the window's own thread.
    for (auto& e : r.Entries()) {
        if (e.message == WM_PAINT) {
            EXPECT_EQ(e.thread, id);
        }
    }
    // WM_QUIT ends the UI thread's GetMessageW loop; the thread then destroys the window, and Join
    // waits for that.
    PostThreadMessageW(id, WM_QUIT, 0, 0);
    ui.Join();
    EXPECT_EQ(Automation::Render(hwnd), nullptr);  // gone with its thread
    CloseHandle(made);
}

TEST_F(Paint, WindowDcsAreReleasedOnlyByTheirWindow) {
    Recorder r;
    HWND a = MakeRecordedWindow(r);
    HWND b = MakeRecordedWindow(r);
    const size_t before = GdiObjectCount();
    HDC dc = GetDC(a);
    // A DC got for a is refused when released for b, answering 0, and accepted for a.
    EXPECT_EQ(ReleaseDC(b, dc), 0);
    EXPECT_EQ(ReleaseDC(a, dc), 1);
    EXPECT_EQ(GdiObjectCount(), before);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    DestroyWindow(a);
    DestroyWindow(b);
}
