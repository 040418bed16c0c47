// Property sheets: the sheet is a dialog of its own with a tab control and
// the OK / Cancel / Apply buttons; each page is a child dialog of the sheet,
// made the first time its tab is shown and laid over the tab control's body.
#include "Platform/ui/PropertySheet.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/ui/TabControl.h"
#include "Platform/base/WaitHub.h"
#include "Platform/ui/UiResources.h"
#include "Platform/ui/WinUser.h"
#include "Platform/ui/Window.h"

// A page as the sheet holds it: a copy of the caller's PROPSHEETPAGEW with
// any bytes the caller appended (dwSize of them), and the template.
struct _PSP {
    // Held as max_align_t elements so the cast in Page gets suitably aligned memory.
    // CreatePropertySheetPageW sizes it to at least sizeof(PROPSHEETPAGEW), whatever the caller's
    // dwSize.
    std::vector<std::max_align_t> storage;
    std::shared_ptr<const DialogTemplate> indirect;  // PSP_DLGINDIRECT: the sheet's copy

    PROPSHEETPAGEW* Page() { return reinterpret_cast<PROPSHEETPAGEW*>(storage.data()); }
};

namespace {

// Dialog units: SheetTemplate uses them directly, and Layout turns kMargin and kButtonGap into
// pixels with MapDialogRect.
constexpr short kMargin = 7;
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr short kButtonGap = 4;
constexpr short kTabRow = 14;

// The live page handles, so that a stray handle is refused rather than used.
std::mutex& PagesMutex() {
    static std::mutex m;
    return m;
}
// Every handle CreatePropertySheetPageW returns is entered here, and ReleasePage removes it. A
// handle that is absent is never dereferenced by the functions here that check IsLive or go
// through ReleasePage.
std::set<HPROPSHEETPAGE>& LivePages() {
    static NoDestructor<std::set<HPROPSHEETPAGE>> pages;
    return *pages;
}

bool IsLive(HPROPSHEETPAGE page) {
    std::lock_guard lock(PagesMutex());
    return LivePages().count(page) != 0;
}

void ReleasePage(HPROPSHEETPAGE page) {
    {
        std::lock_guard lock(PagesMutex());
        // Erasing under the lock before anything else makes a second release of the same handle a
        // no-op.
        if (!LivePages().erase(page)) return;
    }
    // The copy is deleted only when this function returns, so the PSPCB_RELEASE callback below
    // still gets a valid page pointer.
    std::unique_ptr<_PSP> owned(page);
    PROPSHEETPAGEW* p = owned->Page();
    if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, PSPCB_RELEASE, p);
    // Undoes the increment made in CreatePropertySheetPageW.
    if ((p->dwFlags & PSP_USEREFPARENT) && p->pcRefParent) --*p->pcRefParent;
}

struct SheetPage {
    HPROPSHEETPAGE handle = nullptr;
    std::shared_ptr<const DialogTemplate> dialog;  // as the page is made: a child without a frame
    std::u16string title;
    // Null until MakePage creates the page on first activation, or earlier for PSP_PREMATURE.
    HWND window = nullptr;
    bool changed = false;
};

struct SheetState {
    DWORD flags = 0;
    HINSTANCE instance = nullptr;
    std::vector<SheetPage> pages;
    // -1 while no page has been shown. ended and result are set only by End and read by
    // PropertySheetW's loop and by Closed.
    int current = -1;
    bool ended = false;
    INT_PTR result = 0;
    RECT pageArea{};  // sheet client coordinates
    PFNPROPSHEETCALLBACK callback = nullptr;

    bool Wizard() const { return (flags & PSH_WIZARD) != 0; }
};

// Null before WM_INITDIALOG stores the state and after WM_NCDESTROY clears it.
SheetState* StateOf(HWND sheet) { return reinterpret_cast<SheetState*>(GetWindowLongPtrW(sheet, DWLP_USER)); }

LONG_PTR Answer(HWND sheet, LONG_PTR value) {
    // A dialog procedure's answer to a message travels through DWLP_MSGRESULT; the TRUE returned
    // tells the dialog the message was handled.
    SetWindowLongPtrW(sheet, DWLP_MSGRESULT, value);
    return TRUE;
}

// A page's template as the sheet makes it: a borderless child at 0, 0.
std::shared_ptr<const DialogTemplate> AsChildPage(const DialogTemplate& source) {
    auto page = std::make_shared<DialogTemplate>(source);
    // Removing WS_VISIBLE leaves a made page hidden until Activate shows it; the origin is 0,0
    // because MakePage positions it.
    page->style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | DS_MODALFRAME | DS_CENTER);
    page->style |= WS_CHILD | DS_CONTROL;
    page->exStyle &= ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE);
    page->x = 0;
    page->y = 0;
    return page;
}

std::shared_ptr<const DialogTemplate> TemplateOf(_PSP& psp) {
    PROPSHEETPAGEW* p = psp.Page();
    if (p->dwFlags & PSP_DLGINDIRECT) return psp.indirect;
    UiResourceProvider* provider = GetUiResourceProvider();
    // Null when there is no resource provider or no template name; PropertySheetW then leaves that
    // page out.
    return provider && p->pszTemplate ? provider->FindDialogTemplate(p->hInstance, p->pszTemplate) : nullptr;
}

LRESULT Notify(HWND sheet, HWND page, UINT code, LPARAM lParam = 0) {
    // The header names the sheet as sender with id 0. Because SendMessageW is synchronous, the
    // stack PSHNOTIFY outlives the page's handling of it.
    PSHNOTIFY n{{sheet, 0, code}, lParam};
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

bool MakePage(HWND sheet, SheetState& s, int index) {
    SheetPage& page = s.pages[static_cast<size_t>(index)];
    // An already-made page is reused, so repeated activation never creates a second window.
    if (page.window) return true;
    PROPSHEETPAGEW* p = page.handle->Page();
    // A PSPCB_CREATE callback that answers zero vetoes creation, and the page cannot be shown.
    if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback && !p->pfnCallback(nullptr, PSPCB_CREATE, p)) return false;
    // lParam is the sheet's own copy of the page structure, including any bytes the caller
    // appended.
    HWND window = CreateDialogIndirectParamW(p->hInstance, page.dialog.get(), sheet, p->pfnDlgProc,
                                             reinterpret_cast<LPARAM>(p));
    if (!window) return false;
    page.window = window;
    // Over the tab control's body, and above it so that it is drawn last.
    SetWindowPos(window, HWND_TOP, s.pageArea.left, s.pageArea.top, s.pageArea.right - s.pageArea.left,
                 s.pageArea.bottom - s.pageArea.top, SWP_NOACTIVATE);
    return true;
}

HWND Tabs(HWND sheet) { return GetDlgItem(sheet, IDC_SHEET_TABS); }

// Makes `index` the shown page; false (and nothing changed) when it can't be
// made or refuses to be shown.
bool Activate(HWND sheet, SheetState& s, int index) {
    if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
    if (!MakePage(sheet, s, index)) return false;
    HWND window = s.pages[static_cast<size_t>(index)].window;
    // PSN_SETACTIVE is asked before any state changes, so a -1 answer leaves the current page and
    // tab selection as they were.
    if (Notify(sheet, window, PSN_SETACTIVE) == -1) return false;
    const int previous = s.current;
    s.current = index;
    SendMessageW(Tabs(sheet), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    // The new page is shown before the old one is hidden.
    ShowWindow(window, SW_SHOW);
    if (previous >= 0 && previous != index) ShowWindow(s.pages[static_cast<size_t>(previous)].window, SW_HIDE);
    return true;
}

// Activates the first page from `index` on, going `step` at a time, that
// does not ask to be passed over.
bool ActivateFrom(HWND sheet, SheetState& s, int index, int step) {
    // Stops at either end of the page list; e.g. with four pages, index 2 and step -1 tries 2, 1,
    // then 0.
    for (; index >= 0 && index < static_cast<int>(s.pages.size()); index += step)
        if (Activate(sheet, s, index)) return true;
    return false;
}

// The current page may refuse to be left (its data is not valid).
bool Deactivate(HWND sheet, SheetState& s) {
    if (s.current < 0) return true;
    // A nonzero answer to PSN_KILLACTIVE keeps the page current.
    return !Notify(sheet, s.pages[static_cast<size_t>(s.current)].window, PSN_KILLACTIVE);
}

void EnableApply(HWND sheet, const SheetState& s) {
    const bool any = std::any_of(s.pages.begin(), s.pages.end(), [](const SheetPage& p) { return p.changed; });
    if (HWND apply = GetDlgItem(sheet, ID_APPLY_NOW)) EnableWindow(apply, any ? TRUE : FALSE);
}

// OK and Apply: the current page is left, then every page made so far
// applies its changes. A page that answers invalid is shown and stops it.
bool Apply(HWND sheet, SheetState& s, bool ok) {
    if (!Deactivate(sheet, s)) return false;
    for (size_t i = 0; i < s.pages.size(); ++i) {
        SheetPage& page = s.pages[i];
        // Pages never made are not asked, since they have no window and could not have changed.
        if (!page.window) continue;
        const LRESULT answer = Notify(sheet, page.window, PSN_APPLY, ok ? TRUE : FALSE);
        if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) {
            // The first page that answers invalid is brought forward and the rest are not asked;
            // the changed flags and the Apply button stay as they were.
            if (static_cast<int>(i) != s.current) Activate(sheet, s, static_cast<int>(i));
            return false;
        }
    }
    for (SheetPage& page : s.pages) page.changed = false;
    EnableApply(sheet, s);
    return true;
}

void End(SheetState& s, INT_PTR result) {
    s.ended = true;
    s.result = result;
}

void Cancel(HWND sheet, SheetState& s) {
    // A nonzero answer to PSN_QUERYCANCEL keeps the sheet open. Otherwise every page made so far
    // gets PSN_RESET, and the sheet ends with 0.
    if (s.current >= 0 && Notify(sheet, s.pages[static_cast<size_t>(s.current)].window, PSN_QUERYCANCEL)) return;
    for (const SheetPage& page : s.pages)
        if (page.window) Notify(sheet, page.window, PSN_RESET);
    End(s, 0);
}

LRESULT NotifyCurrent(HWND sheet, SheetState& s, UINT code) {
    return s.current >= 0 ? Notify(sheet, s.pages[static_cast<size_t>(s.current)].window, code) : 0;
}

// Back and Next: the page may stay (-1); otherwise it is left and the page
// beside it in that direction, or the next one that accepts, is shown. When
// none accepts, the page left is shown again.
void WizardStep(HWND sheet, SheetState& s, int step) {
    if (s.current < 0) return;
    if (NotifyCurrent(sheet, s, step > 0 ? PSN_WIZNEXT : PSN_WIZBACK) == -1) return;
    const int from = s.current;
    if (!Deactivate(sheet, s)) return;
    // E.g. four pages with page 1 current: Next tries page 2, then page 3, and if both refuse,
    // page 1 is activated again.
    if (!ActivateFrom(sheet, s, from + step, step)) Activate(sheet, s, from);
}

void WizardFinish(HWND sheet, SheetState& s) {
    // Any nonzero answer keeps the wizard open; zero ends it with ID_WIZFINISH as the result.
    if (NotifyCurrent(sheet, s, PSN_WIZFINISH) != 0) return;
    End(s, ID_WIZFINISH);
}

void SetWizardButtons(HWND sheet, DWORD flags) {
    // Either finish flag puts Finish in Next's place; with PSWIZB_DISABLEDFINISH alone, Finish is
    // shown but disabled.
    const bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    if (HWND back = GetDlgItem(sheet, ID_WIZBACK)) EnableWindow(back, (flags & PSWIZB_BACK) ? TRUE : FALSE);
    if (HWND next = GetDlgItem(sheet, ID_WIZNEXT)) {
        EnableWindow(next, (flags & PSWIZB_NEXT) ? TRUE : FALSE);
        ShowWindow(next, finish ? SW_HIDE : SW_SHOW);
    }
    if (HWND done = GetDlgItem(sheet, ID_WIZFINISH)) {
        EnableWindow(done, (flags & PSWIZB_FINISH) ? TRUE : FALSE);
        ShowWindow(done, finish ? SW_SHOW : SW_HIDE);
    }
}

int IndexOfWindow(const SheetState& s, HWND window) {
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (s.pages[i].window && s.pages[i].window == window) return static_cast<int>(i);
    return -1;
}

// Lays the sheet out in pixels around its largest page: the tab control
// just holds it, the buttons sit under the tabs at the right, and the sheet
// fits both.
void Layout(HWND sheet, SheetState& s, SIZE pageUnits) {
    RECT page{0, 0, pageUnits.cx, pageUnits.cy};
    // Page size and margin in pixels for the sheet's font. E.g. a 300 by 200 pixel page with an
    // 11-pixel margin gives a wizard the page area 11,11 to 311,211.
    MapDialogRect(sheet, &page);
    RECT margin{0, 0, kMargin, kMargin};
    MapDialogRect(sheet, &margin);
    RECT tabRect = page;
    OffsetRect(&tabRect, margin.right, margin.bottom);
    s.pageArea = tabRect;
    if (!s.Wizard()) {
        HWND tabs = Tabs(sheet);
        tabRect = page;
        // TRUE grows the page rectangle into the tab control's window rectangle. It is moved so
        // its top-left sits at the margin, and FALSE below shrinks a copy back to the display area
        // that pages are laid over.
        SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabRect));
        OffsetRect(&tabRect, margin.right - tabRect.left, margin.bottom - tabRect.top);
        SetWindowPos(tabs, nullptr, tabRect.left, tabRect.top, tabRect.right - tabRect.left,
                     tabRect.bottom - tabRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
        s.pageArea = tabRect;
        SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&s.pageArea));
    }

    RECT gap{0, 0, kButtonGap, 0};
    MapDialogRect(sheet, &gap);
    // Buttons are placed leftwards from the right edge of the tab control (or of the page area in
    // a wizard), one margin below it.
    int right = tabRect.right;
    int bottom = tabRect.bottom;
    // Right to left; a wizard's Finish takes the place of Next.
    const std::vector<int> order = s.Wizard() ? std::vector<int>{IDCANCEL, ID_WIZFINISH, ID_WIZBACK}
                                              : std::vector<int>{ID_APPLY_NOW, IDCANCEL, IDOK};
    for (int id : order) {
        HWND button = GetDlgItem(sheet, id);
        if (!button) continue;
        RECT r{};
        GetWindowRect(button, &r);
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        SetWindowPos(button, nullptr, right - width, tabRect.bottom + margin.bottom, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Next gets Finish's position, so whichever of the two SetWizardButtons shows sits in the
        // same place.
        if (id == ID_WIZFINISH)
            if (HWND next = GetDlgItem(sheet, ID_WIZNEXT))
                SetWindowPos(next, nullptr, right - width, tabRect.bottom + margin.bottom, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Back sits right against Next, the gap is before Cancel.
        right -= width + (id == IDCANCEL || !s.Wizard() ? gap.right : 0);
        // bottom grows to the lowest button edge, so the sheet's height fits the tallest button.
        bottom = std::max<int>(bottom, tabRect.bottom + margin.bottom + height);
    }
    RECT window{}, client{};
    GetWindowRect(sheet, &window);
    GetClientRect(sheet, &client);
    // The frame sizes are the differences between the window and client sizes, so the client area
    // ends one margin past the tabs and the buttons.
    const int frameX = (window.right - window.left) - client.right;
    const int frameY = (window.bottom - window.top) - client.bottom;
    SetWindowPos(sheet, nullptr, 0, 0, tabRect.right + margin.right + frameX, bottom + margin.bottom + frameY,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lives on PropertySheetW's stack and reaches the sheet only as WM_INITDIALOG's lParam.
struct InitParam {
    SheetState* state;
    UINT startPage;
    SIZE pageUnits;
};

void OnInit(HWND sheet, SheetState& s, const InitParam& init) {
    // Stored first, so any message the sheet gets during the rest of initialisation finds its
    // state through StateOf.
    SetWindowLongPtrW(sheet, DWLP_USER, reinterpret_cast<LONG_PTR>(&s));
    HWND tabs = Tabs(sheet);
    for (size_t i = 0; i < s.pages.size(); ++i) {
        TCITEMW item{TCIF_TEXT, 0, 0, s.pages[i].title.data(), 0, -1, 0};
        SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    Layout(sheet, s, init.pageUnits);
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (s.pages[i].handle->Page()->dwFlags & PSP_PREMATURE) MakePage(sheet, s, static_cast<int>(i));
    // A start page out of range falls back to page 0.
    const int start = init.startPage < s.pages.size() ? static_cast<int>(init.startPage) : 0;
    if (s.Wizard()) {
        // All wizard buttons start disabled, with Finish hidden, until a page sends
        // PSM_SETWIZBUTTONS.
        SetWizardButtons(sheet, 0);
        ActivateFrom(sheet, s, start, 1);
    } else if (!Activate(sheet, s, start))
        for (int i = 0; i < static_cast<int>(s.pages.size()); ++i)
            if (i != start && Activate(sheet, s, i)) break;
    if (s.callback) s.callback(sheet, PSCB_INITIALIZED, 0);
}

INT_PTR CALLBACK SheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* init = reinterpret_cast<const InitParam*>(lParam);
        OnInit(sheet, *init->state, *init);
        // FALSE from WM_INITDIALOG keeps the dialog from setting the default focus.
        return FALSE;
    }
    SheetState* s = StateOf(sheet);
    if (!s) return FALSE;
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // OK ends the sheet with 1 only when every made page accepted the apply.
            if (Apply(sheet, *s, true)) End(*s, 1);
            return TRUE;
        case IDCANCEL:
            Cancel(sheet, *s);
            return TRUE;
        case ID_APPLY_NOW:
            Apply(sheet, *s, false);
            return TRUE;
        case ID_WIZBACK:
        case ID_WIZNEXT:
            WizardStep(sheet, *s, LOWORD(wParam) == ID_WIZNEXT ? 1 : -1);
            return TRUE;
        case ID_WIZFINISH:
            WizardFinish(sheet, *s);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || header->hwndFrom != Tabs(sheet)) return FALSE;
        // TRUE cancels the tab change, so it is answered when the current page refuses to be left.
        if (header->code == TCN_SELCHANGING) return Answer(sheet, Deactivate(sheet, *s) ? FALSE : TRUE);
        if (header->code == TCN_SELCHANGE) {
            const int chosen = static_cast<int>(SendMessageW(Tabs(sheet), TCM_GETCURSEL, 0, 0));
            // A page that can't be shown leaves the one before it shown.
            if (!Activate(sheet, *s, chosen)) SendMessageW(Tabs(sheet), TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
            return Answer(sheet, 0);
        }
        return FALSE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
        const int index = IndexOfWindow(*s, reinterpret_cast<HWND>(wParam));
        // wParam is the page's window; an unknown window changes no flag but still refreshes the
        // Apply button.
        if (index >= 0) s->pages[static_cast<size_t>(index)].changed = message == PSM_CHANGED;
        EnableApply(sheet, *s);
        return Answer(sheet, 0);
    }
    case PSM_APPLY:
        return Answer(sheet, Apply(sheet, *s, false) ? TRUE : FALSE);
    case PSM_SETCURSEL: {
        int index = static_cast<int>(wParam);
        // A page handle in lParam takes precedence over the index in wParam. A handle not in this
        // sheet leaves the wParam index in use.
        if (lParam)
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (s->pages[i].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam)) index = static_cast<int>(i);
        if (index == s->current) return Answer(sheet, TRUE);
        // If the target page refuses after the current one agreed to leave, the current page stays
        // shown and FALSE is answered.
        const bool moved = Deactivate(sheet, *s) && Activate(sheet, *s, index);
        return Answer(sheet, moved ? TRUE : FALSE);
    }
    case PSM_PRESSBUTTON: {
        const int button = static_cast<int>(wParam);
        const int id = button == PSBTN_OK        ? IDOK
                       : button == PSBTN_CANCEL  ? IDCANCEL
                       : button == PSBTN_APPLYNOW ? ID_APPLY_NOW
                       : button == PSBTN_BACK    ? ID_WIZBACK
                       : button == PSBTN_NEXT    ? ID_WIZNEXT
                       : button == PSBTN_FINISH  ? ID_WIZFINISH
                                                 : 0;
        // Posted, not sent, so the button's action runs later from the message loop rather than
        // inside the sender's call.
        if (id) PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
        return Answer(sheet, 0);
    }
    case PSM_SETWIZBUTTONS:
        SetWizardButtons(sheet, static_cast<DWORD>(lParam));
        return Answer(sheet, 0);
    case PSM_CANCELTOCLOSE:
        if (HWND cancel = GetDlgItem(sheet, IDCANCEL)) EnableWindow(cancel, FALSE);
        return Answer(sheet, 0);
    case PSM_GETTABCONTROL:
        return Answer(sheet, reinterpret_cast<LONG_PTR>(Tabs(sheet)));
    case PSM_GETCURRENTPAGEHWND:
        return Answer(sheet, s->current >= 0 ? reinterpret_cast<LONG_PTR>(s->pages[static_cast<size_t>(s->current)].window) : 0);
    case PSM_INDEXTOHWND:
        // The unsigned comparison also rejects large values; a page not yet made answers null.
        return Answer(sheet, wParam < s->pages.size() ? reinterpret_cast<LONG_PTR>(s->pages[wParam].window) : 0);
    case PSM_HWNDTOINDEX:
        return Answer(sheet, IndexOfWindow(*s, reinterpret_cast<HWND>(wParam)));
    case WM_NCDESTROY:
        // The page windows are gone by now; the pages themselves go with the sheet.
        for (SheetPage& page : s->pages) ReleasePage(page.handle);
        s->pages.clear();
        SetWindowLongPtrW(sheet, DWLP_USER, 0);
        // A modeless sheet's window owns its state and frees it here; for a modal sheet,
        // PropertySheetW's unique_ptr keeps ownership.
        if (s->flags & PSH_MODELESS) std::unique_ptr<SheetState> owned(s);
        return FALSE;
    default:
        return FALSE;
    }
}

std::u16string Caption(const PROPSHEETHEADERW& h) {
    std::u16string caption(WideView(h.pszCaption));
    if (h.dwFlags & PSH_PROPTITLE) caption += u" Properties";
    return caption;
}

SIZE LargestPage(const std::vector<SheetPage>& pages) {
    SIZE size{0, 0};
    for (const SheetPage& p : pages) {
        // Width and height are maxima taken separately: pages of 200x100 and 150x180 give 200x180.
        size.cx = std::max<LONG>(size.cx, p.dialog->cx);
        size.cy = std::max<LONG>(size.cy, p.dialog->cy);
    }
    return size;
}

// The sheet's own dialog: the tabs and the buttons, placed in pixels once
// the sheet's font is known (Layout).
DialogTemplate SheetTemplate(const PROPSHEETHEADERW& h, SIZE pageUnits) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK;
    t.caption = Caption(h);
    t.pointSize = 8;
    t.typeface = u"MS Shell Dlg";
    const bool wizard = (h.dwFlags & PSH_WIZARD) != 0;
    // Non-wizard sheets add room for the tab strip and border, e.g. a 212x188 page gives a 220x210
    // tab control and a 234x245 sheet. Layout later recomputes the real positions in pixels.
    const auto width = static_cast<short>(pageUnits.cx + (wizard ? 0 : 8));
    const auto height = static_cast<short>(pageUnits.cy + (wizard ? 0 : kTabRow + 8));
    if (!wizard)
        t.items.push_back({static_cast<WORD>(IDC_SHEET_TABS), std::u16string(kTabControlClass), u"", 0,
                           WS_VISIBLE | WS_CLIPSIBLINGS, 0, kMargin, kMargin, width, height});
    std::vector<std::pair<int, std::u16string>> buttons;
    if (wizard) {
        buttons = {{ID_WIZBACK, u"< &Back"}, {ID_WIZNEXT, u"&Next >"}, {ID_WIZFINISH, u"Finish"}, {IDCANCEL, u"Cancel"}};
    } else {
        buttons = {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
        if (!(h.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({ID_APPLY_NOW, u"&Apply"});
    }
    for (const auto& [id, text] : buttons) {
        const bool isDefault = id == IDOK || id == ID_WIZNEXT;
        DWORD style = WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // Apply starts disabled until a page reports a change; Finish starts hidden behind Next.
        if (id == ID_APPLY_NOW) style |= WS_DISABLED;
        if (id == ID_WIZFINISH) style &= ~WS_VISIBLE;
        // All buttons share one provisional spot; Layout spreads them out once the sheet exists.
        t.items.push_back({static_cast<WORD>(id), std::u16string(kButtonClass), text, 0, style, 0, kMargin,
                           static_cast<short>(kMargin + height + kMargin), kButtonWidth, kButtonHeight});
    }
    t.cx = static_cast<short>(width + 2 * kMargin);
    t.cy = static_cast<short>(height + 3 * kMargin + kButtonHeight);
    return t;
}

// EndDialog called on the sheet itself (a page ending the wizard).
bool EndedByDialog(HWND sheet, INT_PTR* result) {
    // Reads the sheet window's dialog end flag under WaitHubMutex, so that a page calling
    // EndDialog on the sheet ends the modal loop.
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(sheet);
    if (!w || !w->dialog || !w->dialog->ended) return false;
    *result = w->dialog->result;
    return true;
}

bool Closed(HWND sheet, INT_PTR* result) {
    SheetState* s = StateOf(sheet);
    // A window without sheet state counts as closed, and result is left untouched.
    if (!s) return true;
    if (s->ended && result) *result = s->result;
    return s->ended;
}

}  // namespace

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
    // dwSize must reach at least pfnCallback, and PSP_DLGINDIRECT decides whether pResource or
    // pszTemplate is required.
    if (!page || page->dwSize < offsetof(PROPSHEETPAGEW, pfnCallback) || !page->pfnDlgProc ||
        ((page->dwFlags & PSP_DLGINDIRECT) ? !page->pResource : !page->pszTemplate)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto psp = std::make_unique<_PSP>();
    // Room for the whole structure even when the caller's is an older, shorter one.
    const size_t bytes = std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW));
    // Rounds up to whole elements: 100 bytes with a 16-byte max_align_t gives 7 elements, or 112
    // bytes.
    psp->storage.resize((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    std::memcpy(psp->storage.data(), page, page->dwSize);
    PROPSHEETPAGEW* p = psp->Page();
    if (page->dwSize < sizeof(PROPSHEETPAGEW)) {
        std::memset(reinterpret_cast<BYTE*>(p) + page->dwSize, 0, sizeof(PROPSHEETPAGEW) - page->dwSize);
        // A structure ending exactly at pfnCallback has no callback field, so PSP_USECALLBACK is
        // dropped rather than calling the zero-filled pointer.
        if (page->dwSize <= offsetof(PROPSHEETPAGEW, pfnCallback)) p->dwFlags &= ~PSP_USECALLBACK;
    }
    if (p->dwFlags & PSP_DLGINDIRECT) {
        // The sheet keeps its own template copy and repoints pResource at it, so the caller's
        // template need not outlive the call.
        psp->indirect = std::make_shared<DialogTemplate>(*page->pResource);
        p->pResource = psp->indirect.get();
    }
    if ((p->dwFlags & PSP_USEREFPARENT) && p->pcRefParent) ++*p->pcRefParent;
    HPROPSHEETPAGE handle = psp.release();  // owned through the live set from here on
    {
        std::lock_guard lock(PagesMutex());
        LivePages().insert(handle);
    }
    // PSPCB_ADDREF comes only after the handle is live, so the callback may already use it.
    if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, PSPCB_ADDREF, p);
    return handle;
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    // A handle that was never made or is already released fails with ERROR_INVALID_HANDLE.
    if (!IsLive(page)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ReleasePage(page);
    return TRUE;
}

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
    // nPages must be nonzero. PSH_PROPSHEETPAGE chooses between structures in ppsp and existing
    // handles in phpage.
    if (!header || header->dwSize < offsetof(PROPSHEETHEADERW, pfnCallback) || header->nPages == 0 ||
        (!(header->dwFlags & PSH_PROPSHEETPAGE) ? !header->phpage : !header->ppsp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto state = std::make_unique<SheetState>();
    state->flags = header->dwFlags;
    state->instance = header->hInstance;
    // The sheet callback is used only when the header is full size and PSH_USECALLBACK is set.
    if (header->dwSize >= sizeof(PROPSHEETHEADERW) && (header->dwFlags & PSH_USECALLBACK))
        state->callback = header->pfnCallback;

    // The pages: copies of the caller's structures, or the caller's handles,
    // which belong to the sheet now.
    std::vector<HPROPSHEETPAGE> handles;
    const BYTE* next = reinterpret_cast<const BYTE*>(header->ppsp);
    for (UINT i = 0; i < header->nPages; ++i) {
        if (header->dwFlags & PSH_PROPSHEETPAGE) {
            const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(next);
            handles.push_back(CreatePropertySheetPageW(page));
            // Steps by each page's own dwSize, so structures of different sizes can be packed back
            // to back; a page that fails creation becomes a null entry.
            next += page->dwSize;
        } else {
            // Handles that are not live become null and are skipped. Live ones belong to the sheet
            // from here and are released when it ends or fails.
            handles.push_back(IsLive(header->phpage[i]) ? header->phpage[i] : nullptr);
        }
    }
    for (HPROPSHEETPAGE h : handles) {
        if (!h) continue;
        auto dialog = TemplateOf(*h);
        if (!dialog) {
            // A page whose template can't be found is left out of the sheet.
            ReleasePage(h);
            continue;
        }
        SheetPage page;
        page.handle = h;
        page.dialog = AsChildPage(*dialog);
        PROPSHEETPAGEW* p = h->Page();
        // E.g. with PSP_USETITLE and pszTitle set, the tab shows that title; otherwise it shows
        // the template's caption.
        page.title = (p->dwFlags & PSP_USETITLE) && p->pszTitle ? std::u16string(WideView(p->pszTitle)) : dialog->caption;
        state->pages.push_back(std::move(page));
    }
    // When no page is usable, -1 is answered and no window is made.
    if (state->pages.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }

    const SIZE pageUnits = LargestPage(state->pages);
    const DialogTemplate sheetTemplate = SheetTemplate(*header, pageUnits);
    const bool modeless = (header->dwFlags & PSH_MODELESS) != 0;
    HWND owner = header->hwndParent;
    const InitParam init{state.get(), header->nStartPage, pageUnits};
    SheetState* raw = state.get();
    // Released before creation because the WM_NCDESTROY handler frees it from then on; if creation
    // fails, it is freed just below.
    if (modeless) state.release();  // the sheet's window owns it; freed at WM_NCDESTROY
    HWND sheet = CreateDialogIndirectParamW(header->hInstance, &sheetTemplate, owner, &SheetProc,
                                            reinterpret_cast<LPARAM>(&init));
    if (!sheet) {
        for (SheetPage& page : raw->pages) ReleasePage(page.handle);
        if (modeless) std::unique_ptr<SheetState> owned(raw);
        return -1;
    }
    if (modeless) {
        ShowWindow(sheet, SW_SHOW);
        return reinterpret_cast<INT_PTR>(sheet);
    }

    // The owner is disabled only if it was enabled, so it is re-enabled only in that case.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    ShowWindow(sheet, SW_SHOWNORMAL);
    MSG msg;
    INT_PTR endedWith = 0;
    bool endedByDialog = false;
    // Runs until End marks the sheet ended or EndDialog is called on the sheet window itself.
    while (!raw->ended && !(endedByDialog = EndedByDialog(sheet, &endedWith))) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the loop above this one gets the quit too
            break;
        }
        // IsDialogMessageW gives the sheet and its child pages dialog keyboard handling before
        // normal dispatch.
        if (!IsDialogMessageW(sheet, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The sheet's own end wins, then an EndDialog result; a quit message gives 0.
    const INT_PTR result = raw->ended ? raw->result : endedByDialog ? endedWith : 0;
    if (disableOwner) EnableWindow(owner, TRUE);
    // Destroying the sheet triggers WM_NCDESTROY, which releases every page; the modal state is
    // freed when state goes out of scope.
    DestroyWindow(sheet);
    return result;
}

// Lets the caller of a modeless sheet poll whether it ended and with what result.
bool PropertySheetClosed(HWND sheet, INT_PTR* result) { return Closed(sheet, result); }
