/*
 * Tests the framework layer by running real dialogs and threads against an in-memory resource
 * table. The fixture registers an about-box template and a logo bitmap under a made-up instance
 * handle and sets the application's dialog colours to white on black. Each dialog test calls
 * DoModal on the test thread while a TestThread finds the window by caption through Automation,
 * renders or edits it, and then closes it. Afterwards the test checks the return code, the
 * rendered pixels and the data members. Later tests cover temporary wrappers across a nested modal
 * loop, modeless dialogs and the permanent map, a UI thread's timer under a manual clock, the
 * entry point, and CString.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <filesystem>

#include "Platform/gdi/GdiTestSupport.h"
#include "Platform/sync/Sync.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ResourceTable.h"
#include "Platform/ui/UiTestSupport.h"
#include "Platform/ui/afx/AfxWin.h"

namespace {

// Serves only as the key under which SetUp files the template and bitmap, and as the application's
// m_hInstance.
const HINSTANCE kProgram = reinterpret_cast<HINSTANCE>(0x400000);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBand = RGB(0, 115, 198);
constexpr COLORREF kLogo = RGB(200, 30, 30);
// The dialog and the bitmap share the number 128, but they are filed as different resource types,
// so they do not collide.
constexpr UINT kTemplate = 128;
constexpr UINT kLogoBitmap = 128;
// Tests find the dialog by this caption. The nested test relies on the inner dialog having the
// same caption.
constexpr std::u16string_view kCaption = u"Varnel Photo Printer 770 - About";

// Every control is given WS_VISIBLE, so the controls show up in renders and Automation can click
// them. Positions and sizes are in dialog units.
DialogItemTemplate Item(WORD id, std::u16string_view cls, std::u16string_view text, DWORD style, short x, short y,
                        short cx, short cy) {
    DialogItemTemplate item;
    item.id = id;
    item.windowClass = std::u16string(cls);
    item.text = std::u16string(text);
    item.style = style | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// DS_SETFONT makes the point size and typeface below set the dialog font, and that font fixes how
// dialog units become pixels. The three buttons carry the IDs that the tests click: 1014 ends the
// dialog with 42, IDOK runs data exchange, IDCANCEL cancels.
DialogTemplate AboutTemplate() {
    DialogTemplate d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.cx = 272;
    d.cy = 135;
    d.caption = std::u16string(kCaption);
    d.pointSize = 8;
    d.typeface = u"MS Sans Serif";
    d.items = {Item(IDCANCEL, kButtonClass, u"Close", BS_PUSHBUTTON | WS_TABSTOP, 215, 110, 50, 14),
               Item(IDOK, kButtonClass, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 150, 110, 50, 14),
               Item(1014, kButtonClass, u"Order", BS_PUSHBUTTON | WS_TABSTOP, 85, 110, 50, 14),
               Item(1009, kStaticClass, u"Varnel Photo Printer 770", SS_LEFT, 60, 25, 156, 8),
               Item(1011, kStaticClass, u"Version 1.0", SS_LEFT, 60, 50, 163, 8),
               Item(1020, kEditClass, u"", WS_BORDER | WS_TABSTOP, 60, 65, 60, 12),
               Item(1021, kEditClass, u"", WS_BORDER | WS_TABSTOP, 130, 65, 60, 12),
               Item(1019, kButtonClass, u"Remind me", BS_AUTOCHECKBOX | WS_TABSTOP, 60, 85, 80, 10)};
    return d;
}

// A 60 x 40 logo in one colour, 24 bits, bottom-up.
std::vector<uint8_t> LogoBmp() {
    // Each pixel is stored as blue, green, red, the byte order of a 24-bit DIB. A row is 60 × 3 =
    // 180 bytes, already a multiple of four. Since the bitmap is one colour, being bottom-up does
    // not change any probe.
    std::vector<uint8_t> rows;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) rows.insert(rows.end(), {GetBValue(kLogo), GetGValue(kLogo), GetRValue(kLogo)});
    return MakePackedDib(60, 40, 24, {}, rows);
}

// A dialog painted as the programs' dialogs are: a white client area, a
// 48-pixel band down the left edge and the logo centred on x = 50 at y = 12.
class PaintedDialog : public CDialog {
public:
    // A nonzero drawBitmap makes OnEraseBkgnd load and draw the logo; 0 leaves only the white area
    // and the band.
    PaintedDialog(UINT id, CWnd* parent, int drawBitmap) : CDialog(id, parent), m_drawBitmap(drawBitmap) {}

    // Returning TRUE tells the framework the background is erased. The white fill must come first,
    // because the band and then the logo paint over it.
    BOOL OnEraseBkgnd(CDC* dc) override {
        RECT rc;
        GetClientRect(&rc);
        // FromHandle makes a temporary wrapper for the stock brush. The fixture's TearDown frees
        // it with AfxDeleteTempMaps.
        dc->FillRect(&rc, CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
        CBrush band(kBand);
        RECT strip{rc.left, rc.top, rc.left + 48, rc.bottom};
        dc->FillRect(&strip, &band);
        // If LoadBitmap fails, as with the corrupt resource in
        // AMissingLogoLeavesTheBackgroundAlone, the logo is skipped and the background stays as
        // painted.
        if (m_drawBitmap) {
            CBitmap logo;
            if (logo.LoadBitmap(kLogoBitmap)) {
                CDC memory;
                memory.CreateCompatibleDC(dc);
                CBitmap* old = memory.SelectObject(&logo);
                BITMAP bm{};
                logo.GetBitmap(&bm);
                // Centres the logo on x = 50. For a 60-pixel logo, 50 − 30 = 20, so it covers x
                // 20–79 and y 12–51, overlapping the 48-pixel band.
                dc->BitBlt(50 - bm.bmWidth / 2, 12, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY);
                // Puts the DC's original bitmap back before memory and logo are destroyed, so the
                // logo is no longer selected when it is deleted.
                memory.SelectObject(old);
            }
        }
        return TRUE;
    }
    // Hands control colouring to OnGrayCtlColor, which the test expects to use the application's
    // dialog colours (white background, black text).
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override { return OnGrayCtlColor(dc, wnd, ctlColor); }
    // The base OnInitDialog is what fills the controls from the members through DoDataExchange.
    // m_initCount lets tests check that this runs exactly once.
    BOOL OnInitDialog() override {
        ++m_initCount;
        CDialog::OnInitDialog();
        SetDlgItemText(1011, u"Version 1.0");
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // The Order button (1014) ends the dialog with 42, which DoModal returns. Every other
        // command goes to the base class, including OK (which runs data exchange) and Cancel.
        if (LOWORD(static_cast<DWORD_PTR>(wParam)) == 1014) {
            EndDialog(42);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    // Runs in both directions. On init it writes m_name, m_count and m_remind into the controls;
    // on OK it reads them back. DDX_Control also attaches m_close to the Close button.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, IDCANCEL, m_close);
        DDX_Text(dx, 1020, m_name);
        DDX_Text(dx, 1021, m_count);
        DDX_Check(dx, 1019, m_remind);
    }

    int m_drawBitmap;
    int m_initCount = 0;
    CWnd m_close;
    CString m_name;
    int m_count = 0;
    int m_remind = 0;
};

// Selects the bitmap into a memory DC only long enough to read one pixel. The old object is put
// back before DeleteDC, so the caller can still delete the bitmap.
COLORREF Probe(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

// Counts the pixels of the given colour in the half-open rectangle: left and top are included,
// right and bottom are not.
size_t CountIn(HBITMAP bitmap, RECT area, COLORREF color) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    size_t n = 0;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) n += GetPixel(dc, x, y) == color;
    SelectObject(dc, old);
    DeleteDC(dc);
    return n;
}

class Afx : public testing::Test {
protected:
    // DrainQueue clears out messages left over from earlier tests. The resources are added before
    // SetUiResourceProvider, so the first lookup already finds them.
    void SetUp() override {
        DrainQueue();
        app.m_hInstance = kProgram;
        app.SetDialogBkColor(kWhite, RGB(0, 0, 0));
        resources.AddDialog(kProgram, kTemplate, AboutTemplate());
        resources.AddBitmap(kProgram, kLogoBitmap, LogoBmp());
        SetUiResourceProvider(&resources);
    }
    // Clears the provider first so no lookup can reach the table as it is destroyed.
    // AfxDeleteTempMaps frees wrappers made on the test thread, such as those from painting.
    void TearDown() override {
        SetUiResourceProvider(nullptr);
        AfxDeleteTempMaps();
        DrainQueue();
    }
    CWinApp app;
    ResourceTable resources;
};

}  // namespace

TEST_F(Afx, BannerPaintingRendersToPngAndDoModalReturnsTheClickedResult) {
    // DoModal runs here on the test thread. The user thread can only drive the dialog once DoModal
    // has created it, which is why it waits for the caption.
    PaintedDialog dialog(kTemplate, nullptr, 1);
    const auto png = std::filesystem::temp_directory_path() / "platform_ui_banner.png";
    HBITMAP shot = nullptr;
    RECT client{};
    TestThread user([&] {
        HWND dlg = Automation::WaitForTopWindow(kCaption);
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(Automation::SaveToPng(dlg, png));
        shot = Automation::Render(dlg);
        GetClientRect(dlg, &client);
        EXPECT_TRUE(Automation::ClickControl(dlg, 1014));
    });
    // 42 comes from the Order click (1014) that the user thread makes after capturing the window.
    EXPECT_EQ(dialog.DoModal(), 42);
    user.Join();
    EXPECT_EQ(dialog.m_initCount, 1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);  // destroyed and detached
    ASSERT_NE(shot, nullptr);

    // The last pixel row of the client area, so the probes check that the band and the white area
    // reach the bottom.
    const LONG bottom = client.bottom - 1;
    struct ProbeCase {
        int x, y;
        COLORREF expected;
    };
    const ProbeCase probes[] = {
        {0, 0, kBand},      {47, bottom, kBand}, {48, 5, kWhite},   {48, bottom, kWhite}, {200, 5, kWhite},
        // The 60-pixel logo from x = 20 to 79, from y = 12, over the band's edge.
        {20, 12, kLogo},    {79, 12, kLogo},     {47, 30, kLogo},   {79, 51, kLogo},      {19, 12, kBand},
        {80, 12, kWhite},   {50, 11, kWhite},    {50, 52, kWhite},
    };
    for (const auto& p : probes) EXPECT_EQ(Probe(shot, p.x, p.y), p.expected) << p.x << "," << p.y;
    // The statics answer with the application's white: no grey behind their text, black ink on it.
    const RECT version{MulDiv(60, 6, 4), MulDiv(50, 13, 8), MulDiv(223, 6, 4), MulDiv(58, 13, 8)};
    EXPECT_EQ(CountIn(shot, version, GetSysColor(COLOR_3DFACE)), 0u);
    EXPECT_GT(CountIn(shot, version, RGB(0, 0, 0)), 20u);
    DeleteObject(shot);

    cairo_surface_t* saved = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(saved), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(saved), client.right);
    EXPECT_EQ(cairo_image_surface_get_height(saved), client.bottom);
    const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(saved));
    // Cairo's ARGB32 pixel keeps red, green and blue in the low 24 bits. Pixel (0, 0) lies in the
    // band, so it must read 0x0073C6, which is kBand's 0, 115, 198.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x0073C6u);
    cairo_surface_destroy(saved);
    std::filesystem::remove(png);
}

TEST_F(Afx, WithoutTheBitmapFlagOnlyTheWhiteAreaAndTheBandShow) {
    PaintedDialog dialog(kTemplate, nullptr, 0);
    HBITMAP shot = nullptr;
    TestThread user([&] {
        HWND dlg = Automation::WaitForTopWindow(kCaption);
        ASSERT_NE(dlg, nullptr);
        shot = Automation::Render(dlg);
        Automation::PressKey(dlg, VK_ESCAPE);
    });
    // Pressing Escape sends IDCANCEL, which the base dialog turns into the DoModal result.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    user.Join();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(Probe(shot, 20, 12), kBand);
    EXPECT_EQ(Probe(shot, 60, 12), kWhite);
    // With the flag off, no pixel of the logo's colour may appear anywhere in the area the logo
    // would cover (x 20–79, y 12–51).
    EXPECT_EQ(CountIn(shot, RECT{0, 0, 100, 60}, kLogo), 0u);
    DeleteObject(shot);
}

TEST_F(Afx, AMissingLogoLeavesTheBackgroundAlone) {
    // Adding the resource again replaces the fixture's logo with one byte, so LoadBitmap in
    // OnEraseBkgnd fails.
    resources.AddBitmap(kProgram, kLogoBitmap, {0x42});  // not a bitmap
    PaintedDialog dialog(kTemplate, nullptr, 1);
    HBITMAP shot = nullptr;
    TestThread user([&] {
        HWND dlg = Automation::WaitForTopWindow(kCaption);
        ASSERT_NE(dlg, nullptr);
        shot = Automation::Render(dlg);
        Automation::PressCloseBox(dlg);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    user.Join();
    EXPECT_EQ(Probe(shot, 20, 12), kBand);
    EXPECT_EQ(Probe(shot, 60, 12), kWhite);
    DeleteObject(shot);
}

TEST_F(Afx, DataExchangeFillsTheControlsAndTakesThemBackOnOk) {
    PaintedDialog dialog(kTemplate, nullptr, 0);
    dialog.m_name = u"unit 0042";
    dialog.m_count = 7;
    std::u16string shownName, shownCount;
    bool stayedOpen = false;
    TestThread user([&] {
        HWND dlg = Automation::WaitForTopWindow(kCaption);
        ASSERT_NE(dlg, nullptr);
        shownName = Automation::ControlText(dlg, 1020);
        shownCount = Automation::ControlText(dlg, 1021);
        // Appending "x" turns the count into "7x". DDX_Text for the int then fails on OK, and the
        // dialog must stay open.
        Automation::TypeText(Automation::FindControl(dlg, 1021), u"x");  // "7x": not a number
        Automation::PressKey(dlg, VK_RETURN);
        ASSERT_TRUE(Automation::WaitForIdle(dlg));
        stayedOpen = Automation::IsShown(dlg);
        // The backspace removes the "x" and the "5" makes "75". The name gets "!" appended, and
        // clicking the checkbox sets it, so the second OK succeeds.
        Automation::TypeText(Automation::FindControl(dlg, 1021), u"\b5");
        Automation::TypeText(Automation::FindControl(dlg, 1020), u"!");
        Automation::ClickControl(dlg, 1019);
        Automation::ClickControl(dlg, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    user.Join();
    EXPECT_EQ(shownName, u"unit 0042");
    EXPECT_EQ(shownCount, u"7");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dialog.m_name, CString(u"unit 0042!"));
    EXPECT_EQ(dialog.m_count, 75);
    EXPECT_EQ(dialog.m_remind, 1);
    // DDX_Control attached m_close to the Close button, and it lost its handle when the dialog was
    // destroyed.
    EXPECT_EQ(dialog.m_close.m_hWnd, nullptr);  // went with the dialog
}

namespace {

// Holds a wrapper from GetDlgItem across a modal dialog of its own.
class NestingDialog : public PaintedDialog {
public:
    NestingDialog() : PaintedDialog(kTemplate, nullptr, 0) {}
    // Only the Order button starts the nested dialog. All other commands behave as in
    // PaintedDialog.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(static_cast<DWORD_PTR>(wParam)) != 1014) return PaintedDialog::OnCommand(wParam, lParam);
        // A temporary wrapper. The inner modal loop's idle time would normally free it, but this
        // handler is still running, so AfxDeleteTempMaps must keep it.
        CWnd* version = GetDlgItem(1011);
        PaintedDialog inner(kTemplate, this, 0);
        m_innerResult = static_cast<int>(inner.DoModal());  // idles, with this handler still running
        // Reading through version only works if the wrapper lived through the inner loop and still
        // holds the control's handle.
        m_wrapperKept = version->m_hWnd == ::GetDlgItem(m_hWnd, 1011);
        EndDialog(IDOK);
        return TRUE;
    }
    int m_innerResult = 0;
    bool m_wrapperKept = false;
};

}  // namespace

TEST_F(Afx, WrappersSurviveAModalLoopRunInsideTheHandlerHoldingThem) {
    NestingDialog outer;
    TestThread user([&] {
        HWND first = Automation::WaitForTopWindow(kCaption);
        ASSERT_NE(first, nullptr);
        Automation::ClickControl(first, 1014);
        // The inner dialog has the same caption, and is the newer window.
        HWND inner = nullptr;
        // Both dialogs share the caption, so the inner one is told apart by not being the first
        // window and by being shown.
        ASSERT_TRUE(Automation::WaitUntil([&] {
            inner = Automation::FindTopWindow(kCaption);
            return inner != first && Automation::IsShown(inner);
        }));
        // Passing this as the inner dialog's parent makes DoModal disable the outer dialog while
        // the inner one runs.
        EXPECT_FALSE(Automation::IsEnabled(first));  // the outer dialog owns the inner one
        Automation::PressKey(inner, VK_ESCAPE);
    });
    EXPECT_EQ(outer.DoModal(), IDOK);
    user.Join();
    EXPECT_EQ(outer.m_innerResult, IDCANCEL);
    EXPECT_TRUE(outer.m_wrapperKept);
}

TEST_F(Afx, WrappersOfHandlesAndTheAttachedObject) {
    PaintedDialog dialog(kTemplate, nullptr, 0);
    // Create makes a modeless dialog. Its messages are handled by this thread's own message
    // processing, with no modal loop.
    ASSERT_TRUE(dialog.Create(kTemplate));
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.m_hWnd), &dialog);
    CWnd* close = dialog.GetDlgItem(IDCANCEL);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->m_hWnd, ::GetDlgItem(dialog.m_hWnd, IDCANCEL));
    // Returns the same pointer both times, because the temp map keeps one wrapper per handle until
    // AfxDeleteTempMaps.
    EXPECT_EQ(dialog.GetDlgItem(IDCANCEL), close);  // one wrapper per handle until idle
    EXPECT_EQ(dialog.GetDlgItem(4242), nullptr);
    CString text;
    close->GetWindowText(text);
    EXPECT_EQ(text, CString(u"Close"));
    EXPECT_EQ(dialog.m_initCount, 1);
    // A modeless dialog's Cancel only hides it.
    dialog.ShowWindow(SW_SHOW);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
    HWND hwnd = dialog.m_hWnd;
    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    // DestroyWindow also removes the handle from the permanent map, so the old HWND no longer
    // finds the object.
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_FALSE(dialog.Create(999));  // no such template
}

namespace {

// A UI thread with a hidden modeless dialog and a two-second timer.
class StatusDialog : public PaintedDialog {
public:
    StatusDialog() : PaintedDialog(kTemplate, nullptr, 1) {}
    // The timer runs on the UI thread while the test thread reads m_ticks, which is why it is
    // atomic.
    void OnTimer(UINT_PTR id) override {
        if (id == 1) ++m_ticks;
    }
    std::atomic<int> m_ticks{0};
};

class StatusThread : public CWinThread {
public:
    // A manual-reset event that starts unsignalled. The test thread waits on it until InitInstance
    // is done.
    StatusThread() : m_ready(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~StatusThread() override { CloseHandle(m_ready); }
    BOOL InitInstance() override {
        const BOOL made = m_dialog.Create(kTemplate);
        if (made) {
            m_dialog.ShowWindow(SW_HIDE);
            m_pMainWnd = &m_dialog;
            m_hwnd = m_dialog.m_hWnd;
        }
        // The event is set even when Create fails, so the waiting test never hangs. In that case
        // m_hwnd stays null and the test's ASSERT_NE fails instead.
        SetEvent(m_ready);
        return made;
    }
    int Run() override {
        // The timer is set on the UI thread just before the message loop starts, so its WM_TIMER
        // messages arrive at this thread's loop.
        m_dialog.SetTimer(1, 2000);
        return CWinThread::Run();
    }
    int ExitInstance() override {
        // Destroys the dialog on its own thread before the base ExitInstance runs. The test later
        // checks that the window is gone.
        m_dialog.DestroyWindow();
        return CWinThread::ExitInstance();
    }
    StatusDialog m_dialog;
    HANDLE m_ready;
    HWND m_hwnd = nullptr;  // written before m_ready is set
};

}  // namespace

TEST_F(Afx, AThreadsDialogTimerFollowsTheClockAndWmQuitEndsTheThread) {
    // Replaces the real clock, so timers fire only when the test calls Advance.
    ManualClockScope time;
    StatusThread thread;
    ASSERT_TRUE(thread.CreateThread());
    ASSERT_EQ(WaitForSingleObject(thread.m_ready, INFINITE), WAIT_OBJECT_0);
    HWND dlg = thread.m_hwnd;
    ASSERT_NE(dlg, nullptr);
    Automation::MessageSpy timers(dlg, WM_TIMER);
    ASSERT_TRUE(Automation::WaitForIdle(dlg));
    // 1999 ms is one short of the 2000 ms interval, so after the queue goes idle there must still
    // be no tick. One more millisecond brings the first tick, and 2000 more bring the second.
    time.clock.Advance(1999);
    ASSERT_TRUE(Automation::WaitForIdle(dlg));
    EXPECT_EQ(thread.m_dialog.m_ticks, 0);
    time.clock.Advance(1);
    ASSERT_TRUE(timers.WaitFor(1));
    time.clock.Advance(2000);
    ASSERT_TRUE(timers.WaitFor(2));
    EXPECT_EQ(thread.m_dialog.m_ticks, 2);
    EXPECT_FALSE(Automation::IsShown(dlg));
    // The 7 in WM_QUIT's wParam becomes the thread's exit code through Run and ExitInstance.
    EXPECT_TRUE(thread.PostThreadMessage(WM_QUIT, 7, 0));
    EXPECT_EQ(WaitForSingleObject(thread.m_hThread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread.m_hThread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_FALSE(IsWindow(dlg));
}

namespace {

class RefusingApp : public CWinApp {
public:
    BOOL InitInstance() override { return FALSE; }
    int ExitInstance() override { return 3; }
};

class WindowlessApp : public CWinApp {
public:
    BOOL InitInstance() override { return TRUE; }
};

}  // namespace

TEST(AfxApp, EntryPointRunsInitInstanceThenRunOrExitInstance) {
    DrainQueue();
    {
        RefusingApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        // InitInstance returns FALSE, so AfxWinMain skips Run and returns ExitInstance's 3.
        EXPECT_EQ(AfxWinMain(app), 3);
    }
    // Once the application object is destroyed, AfxGetApp no longer returns it.
    EXPECT_EQ(AfxGetApp(), nullptr);
    WindowlessApp app;
    // InitInstance succeeds but sets no m_pMainWnd, so AfxWinMain returns 0 without a window ever
    // being shown.
    EXPECT_EQ(AfxWinMain(app), 0);  // no main window: the loop ends at once
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    app.m_hInstance = kProgram;
    EXPECT_EQ(AfxGetResourceHandle(), kProgram);
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(kLogoBitmap), RT_BITMAP), kProgram);
    const HINSTANCE pack = reinterpret_cast<HINSTANCE>(0x700000);
    // An explicitly set resource handle overrides the application's m_hInstance until it is set
    // again. The nullptr call here undoes the override.
    AfxSetResourceHandle(pack);
    EXPECT_EQ(AfxGetResourceHandle(), pack);
    AfxSetResourceHandle(nullptr);
    DrainQueue();
}

TEST(AfxString, FormatsAndBuffers) {
    CString s;
    s.Format(u"%d of %d prints remaining", 33, 40);
    EXPECT_EQ(s, CString(u"33 of 40 prints remaining"));
    // %.2d pads the integer to at least two digits, so 7 becomes "07".
    s.Format(u"%.2d", 7);
    EXPECT_EQ(s, CString(u"07"));
    CString b;
    // GetBuffer(8) gives room for 8 characters. ReleaseBuffer with no length takes the length from
    // the zero at p[2], so the length is 2.
    LPWSTR p = b.GetBuffer(8);
    p[0] = u'o';
    p[1] = u'k';
    p[2] = 0;
    b.ReleaseBuffer();
    EXPECT_EQ(b.GetLength(), 2);
    EXPECT_EQ(b + u"!", CString(u"ok!"));
    // Mid(2, 3) takes 3 characters starting at index 2. Find returns the zero-based index of the
    // first match, so 'n' is at 3.
    EXPECT_EQ(CString(u"Varnel").Mid(2, 3), CString(u"rne"));
    EXPECT_EQ(CString(u"Varnel").Find(u'n'), 3);
}
