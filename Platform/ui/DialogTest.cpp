/*
 * Tests the dialog manager: building dialogs from a DialogTemplate, with dialog units mapped to
 * pixels through the dialog font; painting and colour messages; modal loops ended by EndDialog,
 * keys, the close box or a quit request; button, edit and picture-static behaviour; and loading
 * templates, bitmaps and icons through a ResourceTable. Every dialog runs TestDlgProc, which
 * stores the Handler passed as the creation parameter and sends every later message to it. Modal
 * tests drive the dialog from a TestThread that waits for the dialog's top window by caption and
 * then acts, while the test thread sits in the modal loop. The WindowPlacement tests check that
 * InsideScreen and dialog creation keep windows on the screen.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/GdiTestSupport.h"
#include "Platform/sync/Sync.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/ResourceTable.h"
#include "Platform/ui/UiTestSupport.h"
#include "Platform/ui/WindowPlacement.h"

namespace {

// The module handle the tests create dialogs for and register their resources under; it stands
// apart from the 0x500000 used where no resources are registered.
const HINSTANCE kProgram = reinterpret_cast<HINSTANCE>(0x400000);

// Builds one control entry; WS_VISIBLE is added to every control, so tests list only the control's
// own style bits.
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

// A 380 x 175 dialog-unit template with an 8-point font; the default style carries DS_SETFONT but
// not WS_VISIBLE, so created dialogs stay hidden until shown.
DialogTemplate Dialog(std::u16string_view caption, std::vector<DialogItemTemplate> items,
                      DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT) {
    DialogTemplate d;
    d.style = style;
    d.cx = 380;
    d.cy = 175;
    d.caption = std::u16string(caption);
    d.pointSize = 8;
    d.typeface = u"MS Sans Serif";
    d.items = std::move(items);
    return d;
}

// What the test's dialog procedure does, reached through the dialog's DWLP_USER.
struct Handler {
    // Empty means TestDlgProc uses its own default handling; set means every message after
    // WM_INITDIALOG goes here and nothing else runs.
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> on;
    // Atomic because modal tests read the handler while another thread drives the dialog.
    std::atomic<int> initCount{0};
    LPARAM initParam = 0;
};

// The Handler pointer only arrives with WM_INITDIALOG, so messages before it find DWLP_USER still
// zero and get the default handling.
INT_PTR CALLBACK TestDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A zero creation parameter means no handler; DWLP_USER then stays zero for the dialog's whole
    // life.
    if (message == WM_INITDIALOG && lParam) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        auto* h = reinterpret_cast<Handler*>(lParam);
        ++h->initCount;
        h->initParam = lParam;
    }
    auto* h = reinterpret_cast<Handler*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (h && h->on) return h->on(hwnd, message, wParam, lParam);
    // The default handling: OK and Cancel end the dialog with their own id, which is what the
    // modal tests expect as DialogBox's result.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    // TRUE only for WM_INITDIALOG, so the dialog manager sets the default focus; every other
    // message goes to default processing.
    return message == WM_INITDIALOG;
}

// Built once and shared by many tests, which also find its window by this caption; it mixes push
// buttons, statics and a combo box at fixed dialog-unit positions.
const DialogTemplate& OrderDialog() {
    static const DialogTemplate d = Dialog(
        u"Varnel Photo Printer 770 - Order Supplies",
        {Item(IDCANCEL, kButtonClass, u"Close", BS_PUSHBUTTON | WS_TABSTOP, 185, 154, 50, 14),
         Item(1014, kButtonClass, u"Order Supplies Online", BS_PUSHBUTTON | WS_TABSTOP, 239, 154, 134, 14),
         Item(1026, kStaticClass, u"Varnel Photo Printer 770 print packs are available only through Varnel.",
              SS_LEFT, 54, 14, 212, 24),
         Item(1005, kStaticClass, u"33 of 40 prints remaining", SS_CENTER, 240, 100, 133, 24),
         Item(1015, kComboBoxClass, u"", 0x0003 | WS_TABSTOP, 64, 123, 105, 56),
         Item(IDOK, kButtonClass, u"OK", BS_DEFPUSHBUTTON, 7, 154, 50, 14)});
    return d;
}

// Pixels of `du` dialog units of `dlg`, across or down.
int Px(HWND dlg, int du, bool down) {
    // A square of du by du mapped at once; the right edge gives the across value, the bottom the
    // down value. With 6 pixels per 4 units across, Px(dlg, 50, false) is 75.
    RECT r{0, 0, du, du};
    MapDialogRect(dlg, &r);
    return down ? r.bottom : r.right;
}

// The bitmap is selected into a memory DC only while reading and the old object is restored before
// the DC goes, so the bitmap can still be deleted later.
COLORREF Probe(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

// Draining the queue on both sides keeps posted messages from one test out of the next; the
// provider is cleared because each test's ResourceTable is a local that dies when the test ends.
class Dialogs : public testing::Test {
protected:
    void SetUp() override { DrainQueue(); }
    void TearDown() override {
        DrainQueue();
        SetUiResourceProvider(nullptr);
    }
};

}  // namespace

// Creates the order dialog without showing it and checks caption, class, pixel sizes from dialog
// units, control ids and texts, and font sharing.
TEST_F(Dialogs, TemplateBecomesADialogWithItsControlsInPixels) {
    Handler h;
    HWND dlg = CreateDialogIndirectParamW(kProgram, &OrderDialog(), nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(&h));
    ASSERT_NE(dlg, nullptr);
    // WM_INITDIALOG comes exactly once, during creation, carrying the creation parameter.
    EXPECT_EQ(h.initCount, 1);
    EXPECT_EQ(h.initParam, reinterpret_cast<LPARAM>(&h));
    EXPECT_FALSE(IsWindowVisible(dlg));  // the template has no WS_VISIBLE
    EXPECT_EQ(Automation::Text(dlg), u"Varnel Photo Printer 770 - Order Supplies");
    WCHAR cls[16];
    GetClassNameW(dlg, cls, 16);
    EXPECT_EQ(std::u16string(cls), kDialogClass);

    // The dialog units come from the dialog's own font: 4 across are its
    // average letter, 8 down one line of it.
    HDC dc = CreateCompatibleDC(nullptr);
    // The font the dialog made from its template, measured in a memory DC so it matches what
    // MapDialogRect uses.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dlg, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    SIZE letters{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters));
    RECT line{0, 0, 1000, 0};
    const int lineHeight = DrawTextW(dc, u"Order Supplies Online", -1, &line, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    RECT units{0, 0, 4, 8};
    MapDialogRect(dlg, &units);
    // 8 units down equal one line: both the font height and DrawText's single-line height.
    EXPECT_EQ(units.bottom, tm.tmHeight);
    EXPECT_EQ(units.bottom, lineHeight);
    // 52 letters divided by 26 is twice the average width; adding 1 and halving rounds it. Letters
    // 312 pixels wide give 12, then (12 + 1) / 2 = 6 pixels per 4 units.
    EXPECT_EQ(units.right, (letters.cx / 26 + 1) / 2);
    const int cx = units.right, cy = units.bottom;

    RECT client{};
    GetClientRect(dlg, &client);
    // The client area is the template size scaled by these units, rounded by MulDiv; with cx 6,
    // 380 units give 570 pixels.
    EXPECT_EQ(client.right, MulDiv(380, cx, 4));
    EXPECT_EQ(client.bottom, MulDiv(175, cy, 8));
    HWND online = GetDlgItem(dlg, 1014);
    ASSERT_NE(online, nullptr);
    RECT r{};
    GetWindowRect(online, &r);
    POINT at{r.left, r.top};
    ScreenToClient(dlg, &at);
    // A control's position is relative to the dialog's client area, so the screen rectangle is
    // mapped back before comparing.
    EXPECT_EQ(at.x, MulDiv(239, cx, 4));
    EXPECT_EQ(at.y, MulDiv(154, cy, 8));
    EXPECT_EQ(r.right - r.left, MulDiv(134, cx, 4));
    EXPECT_EQ(r.bottom - r.top, MulDiv(14, cy, 8));

    EXPECT_EQ(Automation::ControlText(dlg, 1005), u"33 of 40 prints remaining");
    EXPECT_EQ(GetDlgCtrlID(online), 1014);
    // A class not built yet still gets its window, so the template loads whole.
    EXPECT_NE(GetDlgItem(dlg, 1015), nullptr);
    // Every control has the dialog's font.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(online, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    ASSERT_GT(GetObjectW(font, sizeof(lf), &lf), 0);
    // The template's 8-point size becomes this pixel height in the created font.
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Sans Serif");
    // The control holds the very same handle as the dialog, not a copy of the font.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0)), font);
    EXPECT_TRUE(SetDlgItemTextW(dlg, 1026, u"Order Online"));
    EXPECT_EQ(Automation::ControlText(dlg, 1026), u"Order Online");
    // An id no control has makes SetDlgItemText fail rather than do nothing.
    EXPECT_FALSE(SetDlgItemTextW(dlg, 4242, u"x"));
    DestroyWindow(dlg);
}

// With no DS_SETFONT the system font's units apply: 100 units across give 200 pixels and 40 down
// give 80, so 8 pixels per 4 units across and 16 per 8 down.
TEST_F(Dialogs, WithoutASetFontTheSystemFontUnitsApply) {
    DialogTemplate d = Dialog(u"plain", {}, WS_POPUP | WS_CAPTION);
    d.cx = 100;
    d.cy = 40;
    HWND dlg = CreateDialogIndirectParamW(kProgram, &d, nullptr, &TestDlgProc, 0);
    RECT client{};
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 80);
    DestroyWindow(dlg);
}

// Checks both ways a dialog procedure answers: plain messages through DWLP_MSGRESULT, colour
// messages by returning the brush itself.
TEST_F(Dialogs, DialogProcedureAnswersThroughMsgResultOrDirectly) {
    const size_t before = GdiObjectCount();
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    Handler h;
    h.on = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_APP) {
            // For an ordinary message the TRUE return only says it was handled; SendMessage
            // returns the value stored here.
            SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 1234);
            return TRUE;
        }
        // WM_CTLCOLOR messages are the exception: the returned value is taken as the brush
        // directly.
        if (message == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(yellow);
        if (message == WM_CTLCOLORSTATIC) {
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<INT_PTR>(yellow);
        }
        return message == WM_INITDIALOG;
    };
    HWND dlg = CreateDialogIndirectParamW(kProgram, &OrderDialog(), nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(&h));
    EXPECT_EQ(SendMessageW(dlg, WM_APP, 0, 0), 1234);
    HBITMAP shot = Automation::Render(dlg);
    ASSERT_NE(shot, nullptr);
    // A point near the top-left corner of the client area, away from the controls, is painted with
    // the returned brush.
    EXPECT_EQ(Probe(shot, 2, 2), RGB(255, 255, 0));  // the dialog's own brush
    // The static at (54,14) du: its background is the brush, its text red.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    size_t red = 0;
    // The pixel box is fixed for the dialog's 8-point font and covers the static's text; more than
    // 50 red pixels show the colour set on the DC was used for drawing.
    for (int y = 21; y < 60; ++y)
        for (int x = 81; x < 390; ++x) red += GetPixel(dc, x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 50u);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    DestroyWindow(dlg);
    DeleteObject(yellow);
    // Equal counts mean the brush was deleted and the font the dialog created was freed when the
    // dialog was destroyed.
    EXPECT_EQ(GdiObjectCount(), before);  // the dialog font went with the dialog
}

TEST_F(Dialogs, DefaultColoursAreTheSystemOnes) {
    HWND dlg = CreateDialogIndirectParamW(kProgram, &OrderDialog(), nullptr, &TestDlgProc, 0);
    HBITMAP shot = Automation::Render(dlg);
    // With no colour answers the dialog background is the 3D face colour.
    EXPECT_EQ(Probe(shot, 2, 2), GetSysColor(COLOR_3DFACE));
    // The Close button: a raised face of the button colour.
    const int bx = Px(dlg, 185, false), by = Px(dlg, 154, true);
    const int bw = Px(dlg, 50, false), bh = Px(dlg, 14, true);
    EXPECT_EQ(Probe(shot, bx + 3, by + 3), GetSysColor(COLOR_BTNFACE));
    // The button's last pixel is its dark outer shadow; one pixel beyond it belongs to the dialog
    // again.
    EXPECT_EQ(Probe(shot, bx + bw - 1, by + bh - 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Probe(shot, bx + bw, by + bh), GetSysColor(COLOR_3DFACE));  // just outside: the dialog
    DeleteObject(shot);
    DestroyWindow(dlg);
}

// The modal loop runs on the test thread, so the click has to come from another thread once the
// dialog has appeared.
TEST_F(Dialogs, ModalLoopReturnsWhatEndDialogGaveAfterAClickFromAnotherThread) {
    Recorder ownerLog;
    HWND owner = MakeRecordedWindow(ownerLog);
    Handler h;
    h.on = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == 1014 && HIWORD(wParam) == BN_CLICKED) {
            EndDialog(hwnd, 77);
            return TRUE;
        }
        return message == WM_INITDIALOG;
    };
    std::atomic<bool> ownerDisabled{false};
    TestThread user([&] {
        HWND dlg = Automation::WaitForTopWindow(u"Varnel Photo Printer 770 - Order Supplies");
        ASSERT_NE(dlg, nullptr);
        // Checked while the dialog is up: the modal loop disables the owner for its duration.
        ownerDisabled = !Automation::IsEnabled(owner);
        EXPECT_TRUE(Automation::ClickControl(dlg, 1014));
    });
    const INT_PTR result =
        DialogBoxIndirectParamW(kProgram, &OrderDialog(), owner, &TestDlgProc, reinterpret_cast<LPARAM>(&h));
    user.Join();
    // DialogBoxIndirectParamW returns the value given to EndDialog, and the owner is enabled again
    // once the loop ends.
    EXPECT_EQ(result, 77);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(Automation::FindTopWindow(u"Varnel Photo Printer 770 - Order Supplies"), nullptr);
    DestroyWindow(owner);
}

// Each case runs its own modal loop with no handler, so TestDlgProc's default handling ends the
// dialog with the id the dialog manager sends.
TEST_F(Dialogs, EscapeCloseBoxAndEnterEndTheDialogAsTheirButtons) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        INT_PTR expected;
    };
    const Case cases[] = {
        {"escape", [](HWND d) { Automation::PressKey(d, VK_ESCAPE); }, IDCANCEL},
        {"close box", [](HWND d) { Automation::PressCloseBox(d); }, IDCANCEL},
        {"enter on the default button", [](HWND d) { Automation::PressKey(GetDlgItem(d, 1026), VK_RETURN); }, IDOK},
        {"close button", [](HWND d) { Automation::ClickControl(d, IDCANCEL); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        TestThread user([&] {
            HWND dlg = Automation::WaitForTopWindow(u"Varnel Photo Printer 770 - Order Supplies");
            ASSERT_NE(dlg, nullptr);
            c.act(dlg);
        });
        // Escape, the close box and the Close button all come through as IDCANCEL; Enter comes
        // through as IDOK, the default push button's id.
        EXPECT_EQ(DialogBoxIndirectParamW(kProgram, &OrderDialog(), nullptr, &TestDlgProc, 0), c.expected) << c.name;
    }
}

// A WM_QUIT posted to the thread ends the modal loop with -1 and is put back in the queue with its
// exit code, so the program's own loop still sees it.
TEST_F(Dialogs, AQuitRequestEndsTheModalLoopAndIsKept) {
    const DWORD self = GetCurrentThreadId();
    TestThread user([&] {
        ASSERT_NE(Automation::WaitForTopWindow(u"Varnel Photo Printer 770 - Order Supplies"), nullptr);
        PostThreadMessageW(self, WM_QUIT, 5, 0);
    });
    EXPECT_EQ(DialogBoxIndirectParamW(kProgram, &OrderDialog(), nullptr, &TestDlgProc, 0), -1);
    user.Join();
    MSG m;
    // The quit message is found here after the loop has returned, with the 5 it was posted with.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 5u);
}

// Only the first click, on the visible and enabled button, reaches the dialog procedure.
TEST_F(Dialogs, HiddenOrDisabledButtonsTakeNoClick) {
    std::atomic<int> clicks{0};
    Handler h;
    h.on = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == 1014) ++clicks;
        return message == WM_INITDIALOG;
    };
    HWND dlg = CreateDialogIndirectParamW(kProgram, &OrderDialog(), nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(&h));
    ShowWindow(dlg, SW_SHOW);
    HWND button = GetDlgItem(dlg, 1014);
    EXPECT_TRUE(Automation::Click(button));
    PumpPending();
    EXPECT_EQ(clicks, 1);
    EnableWindow(button, FALSE);
    EXPECT_FALSE(Automation::Click(button));
    // Even a BM_CLICK sent directly to the disabled button produces no WM_COMMAND.
    SendMessageW(button, BM_CLICK, 0, 0);  // not even from the program
    EXPECT_EQ(clicks, 1);
    EnableWindow(button, TRUE);
    ShowWindow(button, SW_HIDE);
    EXPECT_FALSE(Automation::Click(button));
    // An id with no control fails the click instead of doing nothing.
    EXPECT_FALSE(Automation::ClickControl(dlg, 4242));
    PumpPending();
    EXPECT_EQ(clicks, 1);
    DestroyWindow(dlg);
}

// The check box is toggled by clicks; the three radio buttons form two groups because WS_GROUP
// starts a new group at 601 and at 603.
TEST_F(Dialogs, CheckBoxesToggleAndRadioButtonsShareTheirGroup) {
    DialogTemplate d = Dialog(u"choices", {Item(1019, kButtonClass, u"Don't remind me", BS_AUTOCHECKBOX, 45, 130, 12, 15),
                                           Item(601, kButtonClass, u"A", BS_AUTORADIOBUTTON | WS_GROUP, 5, 5, 40, 10),
                                           Item(602, kButtonClass, u"B", BS_AUTORADIOBUTTON, 5, 20, 40, 10),
                                           Item(603, kButtonClass, u"C", BS_AUTORADIOBUTTON | WS_GROUP, 5, 35, 40, 10)});
    std::vector<WORD> clicked;
    Handler h;
    h.on = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) clicked.push_back(LOWORD(wParam));
        return message == WM_INITDIALOG;
    };
    HWND dlg = CreateDialogIndirectParamW(kProgram, &d, nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(&h));
    ShowWindow(dlg, SW_SHOW);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1019), BST_UNCHECKED);
    Automation::ClickControl(dlg, 1019);
    PumpPending();
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1019), BST_CHECKED);
    Automation::ClickControl(dlg, 1019);
    PumpPending();
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1019), BST_UNCHECKED);
    // CheckDlgButton sets state without a BN_CLICKED, which is why the recorded clicks below hold
    // only the four clicks made through Automation.
    CheckDlgButton(dlg, 603, BST_CHECKED);
    Automation::ClickControl(dlg, 601);
    PumpPending();
    Automation::ClickControl(dlg, 602);
    PumpPending();
    EXPECT_EQ(IsDlgButtonChecked(dlg, 601), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 602), BST_CHECKED);
    // 603 heads its own group, so checking 602 leaves it checked while 601 is cleared.
    EXPECT_EQ(IsDlgButtonChecked(dlg, 603), BST_CHECKED);  // another group
    EXPECT_EQ(clicked, (std::vector<WORD>{1019, 1019, 601, 602}));
    DestroyWindow(dlg);
}

// Typing is cut at the text limit, each accepted change sends EN_CHANGE, read-only edits ignore
// typing, and number edits keep only digits.
TEST_F(Dialogs, EditsTakeTypingWithinTheirLimitAndReportChanges) {
    DialogTemplate d = Dialog(u"edit", {Item(1009, kEditClass, u"", WS_BORDER | ES_AUTOHSCROLL, 5, 5, 100, 12),
                                        Item(1010, kEditClass, u"", WS_BORDER | ES_READONLY, 5, 20, 100, 12),
                                        Item(1011, kEditClass, u"", WS_BORDER | ES_NUMBER, 5, 35, 100, 12)});
    std::vector<std::pair<WORD, WORD>> notes;
    Handler h;
    h.on = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) notes.emplace_back(LOWORD(wParam), EN_CHANGE);
        return message == WM_INITDIALOG;
    };
    HWND dlg = CreateDialogIndirectParamW(kProgram, &d, nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(&h));
    ShowWindow(dlg, SW_SHOW);
    HWND edit = GetDlgItem(dlg, 1009);
    // A bordered edit of a template gets the sunken edge instead of the border.
    EXPECT_TRUE(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(GetWindowLongW(edit, GWL_STYLE) & WS_BORDER);
    // With a limit of 5, typing the eleven characters of C:\Pictures keeps the first five and
    // sends one EN_CHANGE for each, so 5 notes.
    SendMessageW(edit, EM_SETLIMITTEXT, 5, 0);
    EXPECT_TRUE(Automation::TypeText(edit, u"C:\\Pictures"));
    PumpPending();
    EXPECT_EQ(Automation::Text(edit), u"C:\\Pi");
    EXPECT_EQ(notes.size(), 5u);
    Automation::TypeText(edit, u"\b");
    PumpPending();
    EXPECT_EQ(Automation::Text(edit), u"C:\\P");
    SetWindowTextW(edit, u"");
    // The backspace made the sixth note and clearing the text the seventh.
    EXPECT_EQ(notes.size(), 7u);  // a program's change is a change too
    Automation::TypeText(GetDlgItem(dlg, 1010), u"no");
    Automation::TypeText(GetDlgItem(dlg, 1011), u"a1b2");
    PumpPending();
    EXPECT_EQ(Automation::ControlText(dlg, 1010), u"");
    // The number edit drops the letters of a1b2 and keeps 12.
    EXPECT_EQ(Automation::ControlText(dlg, 1011), u"12");
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(dlg, 1011, &ok, FALSE), 12u);
    EXPECT_TRUE(ok);
    // The signed form round-trips negatives through the UINT argument.
    SetDlgItemInt(dlg, 1009, static_cast<UINT>(-40), TRUE);
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, 1009, &ok, TRUE)), -40);
    SetDlgItemTextW(dlg, 1009, u"4x");
    GetDlgItemInt(dlg, 1009, &ok, TRUE);
    // Trailing text that is not a digit makes the conversion fail and clears the flag.
    EXPECT_FALSE(ok);
    DestroyWindow(dlg);
}

// The template's textResource names bitmap 146; the static loads it through the resource provider,
// sizes itself to it, and gives the bitmap back when another replaces it.
TEST_F(Dialogs, PictureStaticsLoadTheirBitmapAndGiveBackAReplacedOne) {
    // A gauge bitmap: 26 x 51, 24 bits, all green.
    std::vector<uint8_t> rows;
    for (int y = 0; y < 51; ++y) {
        for (int x = 0; x < 26; ++x) rows.insert(rows.end(), {0, 200, 0});
        rows.insert(rows.end(), {0, 0});  // 78 bytes padded to 80
    }
    ResourceTable resources;
    resources.AddBitmap(kProgram, 146, MakePackedDib(26, 51, 24, {}, rows));
    SetUiResourceProvider(&resources);
    DialogItemTemplate picture = Item(1033, kStaticClass, u"", SS_BITMAP, 297, 65, 32, 31);
    picture.textResource = 146;
    DialogTemplate d = Dialog(u"gauge", {picture});

    // Counted after the bitmap resource is registered, so only objects made by the dialog and the
    // replacement affect the comparison below.
    const size_t before = GdiObjectCount();
    HWND dlg = CreateDialogIndirectParamW(kProgram, &d, nullptr, &TestDlgProc, 0);
    HWND gauge = GetDlgItem(dlg, 1033);
    auto image = reinterpret_cast<HBITMAP>(SendMessageW(gauge, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(image, nullptr);
    RECT rc{};
    GetClientRect(gauge, &rc);
    EXPECT_EQ(rc.right, 26);  // the static took the bitmap's size
    EXPECT_EQ(rc.bottom, 51);
    HBITMAP shot = Automation::Render(dlg);
    // A point 5 pixels across and 40 down inside the static is drawn from the loaded all-green
    // bitmap.
    EXPECT_EQ(Probe(shot, Px(dlg, 297, false) + 5, Px(dlg, 65, true) + 40), RGB(0, 200, 0));
    DeleteObject(shot);

    HBITMAP replacement = CreateBitmapFromBmp(MakePackedDib(26, 51, 24, {}, rows));
    auto previous = reinterpret_cast<HBITMAP>(SendMessageW(gauge, STM_SETIMAGE, IMAGE_BITMAP,
                                                           reinterpret_cast<LPARAM>(replacement)));
    // STM_SETIMAGE returns the bitmap it held; from then on the caller owns it and must delete it.
    EXPECT_EQ(previous, image);
    EXPECT_TRUE(DeleteObject(previous));  // handed back to the caller
    DestroyWindow(dlg);
    // Destroying the dialog leaves the replacement alive, so the caller deletes it and the count
    // comes back to where it was.
    EXPECT_TRUE(DeleteObject(replacement));  // the caller's own again
    EXPECT_EQ(GdiObjectCount(), before);
}

// The 16 x 16 icon is drawn at the 32 x 32 system icon size, so its red half covers the left 16
// pixels and its transparent half lets the dialog show.
TEST_F(Dialogs, IconStaticsLoadAndDrawTheirIcon) {
    // A 16 x 16 icon: opaque red on the left half, transparent on the right.
    std::vector<uint8_t> rows;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            rows.insert(rows.end(), x < 8 ? std::initializer_list<uint8_t>{0, 0, 255, 255}
                                          : std::initializer_list<uint8_t>{0, 0, 0, 0});
    ResourceTable resources;
    resources.AddIcon(kProgram, 106, MakePackedDib(16, 16, 32, {}, rows));
    SetUiResourceProvider(&resources);
    DialogItemTemplate warning = Item(104, kStaticClass, u"", SS_ICON, 40, 20, 10, 10);
    warning.textResource = 106;
    DialogTemplate d = Dialog(u"warning", {warning});

    HWND dlg = CreateDialogIndirectParamW(kProgram, &d, nullptr, &TestDlgProc, 0);
    HWND icon = GetDlgItem(dlg, 104);
    auto loaded = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
    ASSERT_NE(loaded, nullptr);
    RECT rc{};
    GetClientRect(icon, &rc);
    // The static takes the system icon size, not the icon's own 16 pixels or the template's 10 x
    // 10 units.
    EXPECT_EQ(rc.right, 32);  // the static took the system icon size
    EXPECT_EQ(rc.bottom, 32);
    const int left = Px(dlg, 40, false), top = Px(dlg, 20, true);
    HBITMAP shot = Automation::Render(dlg);
    EXPECT_EQ(Probe(shot, left + 3, top + 20), RGB(255, 0, 0));
    EXPECT_EQ(Probe(shot, left + 28, top + 20), GetSysColor(COLOR_BTNFACE));  // the dialog shows through
    DeleteObject(shot);

    // A replaced icon goes back to the caller; the new one is drawn.
    HICON replacement = CopyIconScaled(loaded, 8, 8);
    // STM_SETICON returns the icon it held, for the caller to destroy.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(replacement), 0)),
              loaded);
    EXPECT_TRUE(DestroyIcon(loaded));
    GetClientRect(icon, &rc);
    // With an 8 x 8 replacement the static shrinks to 8, so the point 20 pixels down is now the
    // dialog and only points near the top-left corner stay red.
    EXPECT_EQ(rc.right, 8);
    shot = Automation::Render(dlg);
    EXPECT_EQ(Probe(shot, left + 3, top + 20), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(Probe(shot, left + 3, top + 3), RGB(255, 0, 0));
    DeleteObject(shot);
    DestroyWindow(dlg);
    EXPECT_TRUE(DestroyIcon(replacement));  // the caller's own
}

// Templates given by resource number are read from the provider for the given instance; an unknown
// number or instance fails.
TEST_F(Dialogs, NamedTemplatesAndBitmapsComeFromTheResources) {
    ResourceTable resources;
    resources.AddDialog(kProgram, 133, OrderDialog());
    SetUiResourceProvider(&resources);
    HWND dlg = CreateDialogParamW(kProgram, MAKEINTRESOURCEW(133), nullptr, &TestDlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_NE(GetDlgItem(dlg, 1014), nullptr);
    DestroyWindow(dlg);
    SetLastError(0);
    // Number 134 was never added, so creation fails and sets ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(CreateDialogParamW(kProgram, MAKEINTRESOURCEW(134), nullptr, &TestDlgProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // The template exists only under kProgram, so the modal call for another instance returns -1.
    EXPECT_EQ(DialogBoxParamW(reinterpret_cast<HINSTANCE>(0x500000), MAKEINTRESOURCEW(133), nullptr, &TestDlgProc, 0),
              -1);
    // No bitmap 128 was added, so the lookup fails with the same error.
    EXPECT_EQ(LoadBitmapW(kProgram, MAKEINTRESOURCEW(128)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

namespace {

// InsideScreen shifts a window that fits until it lies on the screen, keeping its size; one larger
// than the screen has its top-left put on the screen.
TEST(WindowPlacement, AWindowComesInsideTheScreenAndOneLargerKeepsItsTopLeftOnIt) {
    const RECT screen{0, 0, 800, 600};
    const struct {
        RECT window, inside;
    } cases[] = {
        {{100, 50, 400, 250}, {100, 50, 400, 250}},     // inside already
        {{-75, 0, 571, 426}, {0, 0, 646, 426}},         // off the left edge
        {{700, 500, 900, 700}, {600, 400, 800, 600}},   // off the right and the bottom
        {{-10, -20, 890, 700}, {0, 0, 900, 720}},       // larger than the screen
    };
    for (const auto& c : cases) {
        const RECT got = InsideScreen(c.window, screen);
        EXPECT_TRUE(EqualRect(&got, &c.inside)) << got.left << "," << got.top << " " << got.right << "," << got.bottom;
    }
}

// Dialogs that grow to the left at WM_INITDIALOG, are centred while wider than the screen, or are
// placed past its right and bottom edges must still end up with their top-left on the screen.
TEST(WindowPlacement, ADialogWidenedToTheLeftOrCentredWiderThanTheScreenIsShownInsideIt) {
    // As the photo wizard's sheet does: wider to the left by its logo band as it starts.
    Handler widen;
    widen.on = [](HWND hwnd, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG) return FALSE;
        RECT r{};
        GetWindowRect(hwnd, &r);
        // Moves the left edge 75 pixels further left and widens by 75, keeping the right edge
        // where it was.
        SetWindowPos(hwnd, nullptr, r.left - 75, r.top, r.right - r.left + 75, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    };
    DialogTemplate wide = Dialog(u"Wide", {});
    wide.style |= DS_CENTER;
    wide.cx = 2000;  // wider than the screen, in dialog units
    DialogTemplate nearTheEdge = Dialog(u"Edge", {});
    nearTheEdge.x = 500;
    nearTheEdge.y = 400;
    const struct {
        const char* what;
        const DialogTemplate* dialog;
        Handler* handler;
    } cases[] = {
        {"widened to the left", &OrderDialog(), &widen},
        {"centred, wider than the screen", &wide, nullptr},
        {"placed past the right and bottom edges", &nearTheEdge, nullptr},
    };
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A null handler passes 0, so that case runs TestDlgProc's default handling.
        HWND dlg = CreateDialogIndirectParamW(kProgram, c.dialog, nullptr, &TestDlgProc, reinterpret_cast<LPARAM>(c.handler));
        ASSERT_TRUE(dlg);
        RECT r{};
        GetWindowRect(dlg, &r);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        // Right and bottom are checked only when the dialog fits, because a larger one can only
        // keep its top-left on the screen.
        if (r.right - r.left <= screenWidth) {
            EXPECT_LE(r.right, screenWidth);
        }
        if (r.bottom - r.top <= screenHeight) {
            EXPECT_LE(r.bottom, screenHeight);
        }
        DestroyWindow(dlg);
    }
}

}  // namespace
