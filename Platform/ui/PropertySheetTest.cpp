/*
 * Runs real property sheets and wizards and checks what their pages hear. Each test builds three
 * pages from in-memory templates that share one dialog procedure and one page callback. Both
 * record each notification into a shared journal as "<page>:<event>" strings. The test drives the
 * sheet through automation helpers, then compares the journal with the sequence it expects. Modal
 * sheets run on their own thread inside Run while the test thread clicks and posts messages. The
 * journal's atomic fields make a chosen page refuse leaving, refuse an apply, ask to be passed
 * over, or stay on Next or Finish.
 */
#include "Platform/ui/PropertySheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/TabControl.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

// What every page heard, in order, as "<page>:<event>".
struct Journal {
    // Pages record on the sheet's thread while the test thread takes the events, so both go
    // through this lock.
    std::mutex lock;
    std::vector<std::string> events;
    // Answers the pages give: refuse to be left, refuse an apply.
    std::atomic<int> refuseLeaving{-1};
    std::atomic<int> refuseApply{-1};
    // Wizards: a page that asks to be passed over, one that stays on Next or Finish.
    std::atomic<int> skipActivation{-1};
    std::atomic<int> stay{-1};

    void Add(std::string e) {
        std::lock_guard g(lock);
        events.push_back(std::move(e));
    }
    // Hands back everything recorded since the last call and empties the list, so each expectation
    // sees only new events; tests call it first to drop the three addref events SetUp caused.
    std::vector<std::string> Take() {
        std::lock_guard g(lock);
        return std::exchange(events, {});
    }
};

// The page procedure and callback are plain function pointers with no context of their own, so
// they reach the fixture's journal through this pointer; it is null between tests.
Journal* g_journal = nullptr;

// Each page's lParam points at one of these; `number` is the page's name in the journal.
struct PageData {
    int number;
};

// At WM_INITDIALOG, lParam is the page's PROPSHEETPAGEW, and its lParam is kept in DWLP_USER so
// that later messages find the page's data.
INT_PTR CALLBACK PageProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, page->lParam);
        g_journal->Add(std::to_string(reinterpret_cast<PageData*>(page->lParam)->number) + ":init");
        return TRUE;
    }
    auto* data = reinterpret_cast<PageData*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no data and are left to the default handling.
    if (!data || message != WM_NOTIFY) return FALSE;
    const auto* n = reinterpret_cast<const PSHNOTIFY*>(lParam);
    const std::string page = std::to_string(data->number);
    // The answer reaches the sheet through DWLP_MSGRESULT, with TRUE returned; unlisted
    // notifications return FALSE and set nothing.
    LONG_PTR answer = 0;
    switch (n->hdr.code) {
    case PSN_SETACTIVE:
        g_journal->Add(page + ":setactive");
        // -1 asks a wizard to pass this page over.
        answer = g_journal->skipActivation == data->number ? -1 : 0;
        break;
    case PSN_WIZNEXT:
    case PSN_WIZBACK:
        g_journal->Add(page + (n->hdr.code == PSN_WIZNEXT ? ":wiznext" : ":wizback"));
        // -1 keeps the wizard on this page.
        answer = g_journal->stay == data->number ? -1 : 0;
        break;
    case PSN_WIZFINISH:
        g_journal->Add(page + ":wizfinish");
        // Non-zero keeps the wizard open on Finish.
        answer = g_journal->stay == data->number ? TRUE : FALSE;
        break;
    case PSN_KILLACTIVE:
        g_journal->Add(page + ":killactive");
        // TRUE keeps the page current and stops the tab change, OK or Apply.
        answer = g_journal->refuseLeaving == data->number ? TRUE : FALSE;
        break;
    case PSN_APPLY:
        g_journal->Add(page + (n->lParam ? ":apply-ok" : ":apply"));
        // With PSNRET_INVALID_NOCHANGEPAGE, the test below expects the sheet to stop applying,
        // make this page current and stay open.
        answer = g_journal->refuseApply == data->number ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_NOERROR;
        break;
    // Reset and query-cancel are only recorded; the zero answer lets the cancel go on.
    case PSN_RESET: g_journal->Add(page + ":reset"); break;
    case PSN_QUERYCANCEL: g_journal->Add(page + ":querycancel"); break;
    default: return FALSE;
    }
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, answer);
    return TRUE;
}

// Any message other than ADDREF or CREATE is recorded as a release.
UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
    const std::string name = std::to_string(reinterpret_cast<PageData*>(page->lParam)->number);
    g_journal->Add(name + (message == PSPCB_ADDREF ? ":addref" : message == PSPCB_CREATE ? ":create" : ":release"));
    return 1;
}

// A child page whose caption names its tab. Its one visible black static sits at 10,10 dialog
// units, 40 by 20, which gives the rendering test known pixels inside the page.
DialogTemplate PageTemplate(std::u16string caption, short cx, short cy) {
    DialogTemplate t;
    t.style = WS_CHILD | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = cx;
    t.cy = cy;
    t.caption = std::move(caption);
    t.pointSize = 8;
    t.typeface = u"MS Shell Dlg";
    DialogItemTemplate black;
    black.id = 500;
    black.windowClass = u"Static";
    black.style = SS_BLACKRECT | WS_VISIBLE;
    black.x = 10;
    black.y = 10;
    black.cx = 40;
    black.cy = 20;
    t.items.push_back(black);
    return t;
}

// The sheet's window is found by this caption; PSH_PROPTITLE appends " Properties".
constexpr char16_t kCaption[] = u"Photo Printer";

class PropertySheetTest : public testing::Test {
protected:
    // g_journal must be set before the pages are made, because a PSP_USECALLBACK page already
    // calls back with addref when it is created. Each page's template and data point at fixture
    // members, which outlive every sheet in a test.
    void SetUp() override {
        DrainQueue();
        g_journal = &m_journal;
        for (int i = 0; i < 3; ++i) {
            PROPSHEETPAGEW p{};
            p.dwSize = sizeof p;
            p.dwFlags = PSP_DLGINDIRECT | PSP_USECALLBACK;
            p.pResource = &m_templates[i];
            p.pfnDlgProc = &PageProc;
            p.pfnCallback = &PageCallback;
            p.lParam = reinterpret_cast<LPARAM>(&m_data[i]);
            m_pages.push_back(CreatePropertySheetPageW(&p));
        }
    }
    void TearDown() override {
        g_journal = nullptr;
        DrainQueue();
    }

    // Pages are passed by handle because PSH_PROPSHEETPAGE is not set, and the zeroed header
    // starts on page 0.
    PROPSHEETHEADERW Header(DWORD flags = 0) {
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof h;
        h.dwFlags = flags;
        h.pszCaption = kCaption;
        h.nPages = static_cast<UINT>(m_pages.size());
        h.phpage = m_pages.data();
        return h;
    }

    // Runs the sheet modally on a thread of its own while `user` acts on it.
    template <class User>
    INT_PTR Run(User user, DWORD flags = 0) {
        // -2 is none of the answers these tests expect, so a wrong or missing result shows.
        std::atomic<INT_PTR> result{-2};
        // PropertySheetW blocks on this thread. The user callback must end the sheet, or the
        // thread never finishes and Join does not return.
        TestThread ui([&] {
            const PROPSHEETHEADERW h = Header(flags);
            result = PropertySheetW(&h);
        });
        // The caption to wait for follows PSH_PROPTITLE.
        HWND sheet = Automation::WaitForTopWindow(std::u16string(kCaption) +
                                                  ((flags & PSH_PROPTITLE) ? u" Properties" : u""));
        EXPECT_NE(sheet, nullptr);
        // If no window appears, the user steps are skipped and only the failed expectation is
        // reported.
        if (sheet) {
            Automation::WaitForIdle(sheet);
            user(sheet);
        }
        ui.Join();
        return result;
    }

    static void Idle(HWND sheet) { Automation::WaitForIdle(sheet); }

    Journal m_journal;
    // The widest page (200) and the tallest (150) are different pages, and the size test expects
    // the sheet to fit both; "Never shown" stays unmade in most tests.
    DialogTemplate m_templates[3] = {PageTemplate(u"Color", 200, 120), PageTemplate(u"Status", 180, 150),
                                     PageTemplate(u"Never shown", 100, 100)};
    PageData m_data[3] = {{0}, {1}, {2}};
    std::vector<HPROPSHEETPAGE> m_pages;
};

using Events = std::vector<std::string>;

TEST_F(PropertySheetTest, PagesAreMadeWhenShownAndHearTheirActivation) {
    // Handing a page to CreatePropertySheetPageW already calls its callback with addref.
    EXPECT_EQ(m_journal.Take(), (Events{"0:addref", "1:addref", "2:addref"}));
    const INT_PTR result = Run([&](HWND sheet) {
        // Only the start page is made when the sheet opens.
        EXPECT_EQ(m_journal.Take(), (Events{"0:create", "0:init", "0:setactive"}));
        EXPECT_EQ(Automation::SheetPage(sheet, 1), nullptr);  // not shown yet
        HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);

        ASSERT_TRUE(Automation::ClickSheetTab(sheet, 1));
        Idle(sheet);
        // The page being left hears killactive before the new page is created.
        EXPECT_EQ(m_journal.Take(), (Events{"0:killactive", "1:create", "1:init", "1:setactive"}));
        HWND first = Automation::SheetPage(sheet, 0);
        HWND second = Automation::SheetPage(sheet, 1);
        EXPECT_EQ(Automation::CurrentSheetPage(sheet), second);
        EXPECT_FALSE(Automation::IsShown(first));
        EXPECT_TRUE(Automation::IsShown(second));
        EXPECT_EQ(GetParent(second), sheet);

        // Back to a page made before: no second WM_INITDIALOG.
        Automation::ClickSheetTab(sheet, 0);
        Idle(sheet);
        EXPECT_EQ(m_journal.Take(), (Events{"1:killactive", "0:setactive"}));
        Automation::ClickControl(sheet, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    // Cancel resets the pages that were made, and every page goes with the sheet.
    EXPECT_EQ(m_journal.Take(), (Events{"0:querycancel", "0:reset", "1:reset", "0:release", "1:release", "2:release"}));
}

TEST_F(PropertySheetTest, ApplyAndOkApplyTheMadePagesAndApplyFollowsChanges) {
    m_journal.Take();
    const INT_PTR result = Run([&](HWND sheet) {
        Automation::ClickSheetTab(sheet, 1);
        Idle(sheet);
        m_journal.Take();
        HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
        ASSERT_NE(apply, nullptr);
        EXPECT_FALSE(Automation::IsEnabled(apply));
        // A page with changes enables Apply; applying them disables it again.
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(Automation::SheetPage(sheet, 0)), 0);
        EXPECT_TRUE(Automation::IsEnabled(apply));
        ASSERT_TRUE(Automation::ClickControl(sheet, ID_APPLY_NOW));
        Idle(sheet);
        // Apply first leaves the current page, then applies the made pages in order, with lParam
        // FALSE.
        EXPECT_EQ(m_journal.Take(), (Events{"1:killactive", "0:apply", "1:apply"}));
        EXPECT_FALSE(Automation::IsEnabled(apply));
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(Automation::SheetPage(sheet, 1)), 0);
        // Unmarking the only changed page disables Apply again.
        SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(Automation::SheetPage(sheet, 1)), 0);
        EXPECT_FALSE(Automation::IsEnabled(apply));
        Automation::ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(result, 1);
    // OK sends the same sequence with lParam TRUE, hence "apply-ok".
    EXPECT_EQ(m_journal.Take(), (Events{"1:killactive", "0:apply-ok", "1:apply-ok", "0:release", "1:release", "2:release"}));
}

TEST_F(PropertySheetTest, APageMayRefuseToBeLeftOrApplied) {
    m_journal.Take();
    const INT_PTR result = Run([&](HWND sheet) {
        // Page 0 now answers TRUE to killactive. The events were taken before Run, so its creation
        // shows below.
        m_journal.refuseLeaving = 0;
        Automation::ClickSheetTab(sheet, 1);
        Idle(sheet);
        EXPECT_EQ(m_journal.Take(), (Events{"0:create", "0:init", "0:setactive", "0:killactive"}));
        EXPECT_EQ(Automation::CurrentSheetPage(sheet), Automation::SheetPage(sheet, 0));
        HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        // The tab control's selection is put back to the refused page.
        EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
        // OK leaves the page too, so it keeps the sheet open.
        Automation::ClickControl(sheet, IDOK);
        Idle(sheet);
        EXPECT_EQ(m_journal.Take(), (Events{"0:killactive"}));
        EXPECT_NE(Automation::FindTopWindow(kCaption), nullptr);

        m_journal.refuseLeaving = -1;
        Automation::ClickSheetTab(sheet, 1);
        Idle(sheet);
        m_journal.Take();
        // A page that finds its data invalid at apply is shown and the sheet stays.
        m_journal.refuseApply = 0;
        Automation::ClickControl(sheet, IDOK);
        Idle(sheet);
        // Page 1 is not applied after page 0 refuses; page 0 becomes current again.
        EXPECT_EQ(m_journal.Take(), (Events{"1:killactive", "0:apply-ok", "0:setactive"}));
        EXPECT_EQ(Automation::CurrentSheetPage(sheet), Automation::SheetPage(sheet, 0));
        m_journal.refuseApply = -1;
        Automation::PressKey(sheet, VK_ESCAPE);
    });
    EXPECT_EQ(result, 0);
}

TEST_F(PropertySheetTest, TheSheetFitsItsLargestPageAndDrawsItOverTheTabs) {
    m_journal.Take();
    Run([&](HWND sheet) {
        HWND page = Automation::CurrentSheetPage(sheet);
        RECT pageRect{}, sheetRect{};
        GetWindowRect(page, &pageRect);
        GetClientRect(sheet, &sheetRect);
        // 200 x 150 dialog units of the largest pages, in the page's own units.
        RECT units{0, 0, 200, 150};
        MapDialogRect(page, &units);
        EXPECT_EQ(pageRect.right - pageRect.left, units.right);
        EXPECT_EQ(pageRect.bottom - pageRect.top, units.bottom);
        EXPECT_GT(sheetRect.right, 300);
        EXPECT_EQ(Automation::Text(Automation::FindControl(sheet, IDOK)), u"OK");
        // The page's black rectangle shows through, over the tab control's body.
        HBITMAP shot = Automation::Render(sheet);
        ASSERT_NE(shot, nullptr);
        // The point is turned into sheet client coordinates because the rendered bitmap is of the
        // sheet's client area.
        POINT inPage{pageRect.left + 15 + 10, pageRect.top + 16 + 10};
        ScreenToClient(sheet, &inPage);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, shot);
        // The expected colour of the black rectangle's pixels in the rendering.
        EXPECT_EQ(GetPixel(dc, inPage.x, inPage.y), GetSysColor(COLOR_3DDKSHADOW));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(shot);
        Automation::PressCloseBox(sheet);
    }, PSH_PROPTITLE);
}

TEST_F(PropertySheetTest, ModelessSheetsRunInTheCallersLoop) {
    const PROPSHEETHEADERW h = Header(PSH_MODELESS | PSH_NOAPPLYNOW);
    // A modeless sheet returns its window on this thread, and PSH_NOAPPLYNOW leaves no Apply
    // button.
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&h));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
    INT_PTR result = -1;
    EXPECT_FALSE(PropertySheetClosed(sheet, &result));
    Automation::ClickControl(sheet, IDOK);
    // The OK click is handled only once pending messages are pumped on this thread.
    PumpPending();
    EXPECT_TRUE(PropertySheetClosed(sheet, &result));
    EXPECT_EQ(result, 1);
    DestroyWindow(sheet);
    // Destroying the sheet releases its pages, the last one being page 2.
    EXPECT_EQ(m_journal.Take().back(), "2:release");
}

TEST_F(PropertySheetTest, BadPagesAndHeadersAreRefused) {
    PROPSHEETPAGEW noProc{};
    noProc.dwSize = sizeof noProc;
    noProc.dwFlags = PSP_DLGINDIRECT;
    noProc.pResource = &m_templates[0];
    EXPECT_EQ(CreatePropertySheetPageW(&noProc), nullptr);
    EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
    // A pointer that CreatePropertySheetPageW did not return is refused.
    EXPECT_FALSE(DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(&noProc)));

    PROPSHEETHEADERW none = Header();
    none.nPages = 0;
    EXPECT_EQ(PropertySheetW(&none), -1);
    // A page whose named template can't be found is left out; with no page left there is no sheet.
    PROPSHEETPAGEW named{};
    named.dwSize = sizeof named;
    // The resource is looked up in the page's module, and this ID is one that cannot be found
    // there.
    named.pszTemplate = MAKEINTRESOURCEW(4711);
    named.pfnDlgProc = &PageProc;
    HPROPSHEETPAGE missing = CreatePropertySheetPageW(&named);
    ASSERT_NE(missing, nullptr);
    PROPSHEETHEADERW h = Header();
    h.nPages = 1;
    h.phpage = &missing;
    EXPECT_EQ(PropertySheetW(&h), -1);
    EXPECT_FALSE(DestroyPropertySheetPage(missing));  // the sheet had it, and let it go

    // Pages never given to a sheet still belong to the test, so each destroy succeeds.
    for (HPROPSHEETPAGE p : m_pages) EXPECT_TRUE(DestroyPropertySheetPage(p));
}

}  // namespace

namespace {

// Helpers for the wizard buttons, looked up by control ID on the sheet.
bool Shown(HWND sheet, int id) { return Automation::IsShown(GetDlgItem(sheet, id)); }
bool Enabled(HWND sheet, int id) { return Automation::IsEnabled(GetDlgItem(sheet, id)); }

TEST_F(PropertySheetTest, AWizardStepsThroughItsPagesWithTheButtonsThePagesSet) {
    m_journal.Take();
    const INT_PTR result = Run(
        [&](HWND sheet) {
            // A wizard has no tab control.
            EXPECT_EQ(GetDlgItem(sheet, IDC_SHEET_TABS), nullptr);
            EXPECT_EQ(m_journal.Take(), (Events{"0:create", "0:init", "0:setactive"}));
            // No buttons until a page asks for them; posted, as pages post them.
            EXPECT_FALSE(Enabled(sheet, ID_WIZNEXT));
            EXPECT_FALSE(Enabled(sheet, ID_WIZBACK));
            EXPECT_FALSE(Shown(sheet, ID_WIZFINISH));
            // The buttons are posted as a page would post them, so Idle lets the sheet handle the
            // message before the check.
            PostMessageW(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
            Idle(sheet);
            ASSERT_TRUE(Automation::ClickControl(sheet, ID_WIZNEXT));
            Idle(sheet);
            EXPECT_EQ(m_journal.Take(), (Events{"0:wiznext", "0:killactive", "1:create", "1:init", "1:setactive"}));
            EXPECT_EQ(Automation::CurrentSheetPage(sheet), Automation::SheetPage(sheet, 1));

            // A page may stay when Next is pressed.
            m_journal.stay = 1;
            // Page 1 answers -1 to PSN_WIZNEXT, so only wiznext is heard: no killactive, no move.
            PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
            Idle(sheet);
            EXPECT_EQ(m_journal.Take(), (Events{"1:wiznext"}));
            m_journal.stay = -1;

            // PSWIZB_DISABLEDFINISH replaces Next with a Finish button that is shown but disabled.
            PostMessageW(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_DISABLEDFINISH);
            Idle(sheet);
            EXPECT_FALSE(Shown(sheet, ID_WIZNEXT));
            EXPECT_TRUE(Shown(sheet, ID_WIZFINISH));
            EXPECT_FALSE(Enabled(sheet, ID_WIZFINISH));
            PostMessageW(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
            Idle(sheet);
            ASSERT_TRUE(Automation::ClickControl(sheet, ID_WIZFINISH));
        },
        PSH_WIZARD);
    EXPECT_EQ(result, ID_WIZFINISH);
    // Finish asks the page only; no killactive or apply follows before the pages are released.
    EXPECT_EQ(m_journal.Take(), (Events{"1:wizfinish", "0:release", "1:release", "2:release"}));
}

TEST_F(PropertySheetTest, AWizardPageThatRefusesActivationIsPassedOverInTheDirectionOfTravel) {
    m_journal.Take();
    const INT_PTR result = Run(
        [&](HWND sheet) {
            m_journal.Take();
            // Page 1 will answer -1 to PSN_SETACTIVE, so Next makes and asks it, then goes on to
            // page 2.
            m_journal.skipActivation = 1;
            PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
            Idle(sheet);
            EXPECT_EQ(m_journal.Take(),
                      (Events{"0:wiznext", "0:killactive", "1:create", "1:init", "1:setactive", "2:create", "2:init",
                              "2:setactive"}));
            EXPECT_EQ(Automation::CurrentSheetPage(sheet), Automation::SheetPage(sheet, 2));
            EXPECT_FALSE(Automation::IsShown(Automation::SheetPage(sheet, 1)));
            PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_BACK, 0);
            Idle(sheet);
            // Going back, page 1 refuses again, so page 0 is activated; it was made before, so it
            // is not created again.
            EXPECT_EQ(m_journal.Take(), (Events{"2:wizback", "2:killactive", "1:setactive", "0:setactive"}));
            EXPECT_EQ(Automation::CurrentSheetPage(sheet), Automation::SheetPage(sheet, 0));
            // Finish may be refused too; Cancel asks the page, then resets them all.
            m_journal.stay = 0;
            PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
            Idle(sheet);
            EXPECT_EQ(m_journal.Take(), (Events{"0:wizfinish"}));
            Automation::ClickControl(sheet, IDCANCEL);
        },
        PSH_WIZARD);
    EXPECT_EQ(result, 0);
    // Cancel first asks the current page; only that first event is checked here.
    EXPECT_EQ(m_journal.Take()[0], "0:querycancel");
}

TEST_F(PropertySheetTest, EndDialogOnTheSheetEndsItWithThatResult) {
    m_journal.Take();
    // EndDialog is called from the test thread on the sheet running in the other thread. The value
    // passed, IDCANCEL, is expected back unchanged rather than as Cancel's 0.
    const INT_PTR result = Run([&](HWND sheet) { EndDialog(sheet, IDCANCEL); },
                               PSH_WIZARD);
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
