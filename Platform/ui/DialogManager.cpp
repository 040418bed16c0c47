// Dialogs: windows built from a DialogTemplate, the default dialog
// procedure, the modal loop, and the calls that address controls by id.
//
// Dialog units: the base units of a template's font are fixed at 6 x 13
// pixels for 8 points (scaled with the point size), what the usual 8-point
// dialog font gives at 96 dpi, so layouts don't move with the fonts
// installed; without DS_SETFONT the system font's 8 x 16 apply.
#include <algorithm>
#include <cstdlib>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/sync/Thread.h"
#include "Platform/ui/Controls.h"
#include "Platform/ui/HelpApi.h"
#include "Platform/ui/ImageApi.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/UiResources.h"
#include "Platform/ui/WinUser.h"
#include "Platform/ui/WindowPlacement.h"

namespace {

// A dialog's base units come from its own font, as the system works them
// out: the average width of the font's letters and its cell height, so
// that 4 horizontal units are one average letter and an 8-unit row holds
// exactly one line of the font.
SIZE FontBaseUnits(HFONT font) {
    // A memory DC compatible with the screen is used to measure the font. The old object is
    // selected back before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    LONG height = 0;
    const LONG width = GdiGetCharDimensions(dc, nullptr, &height);
    SelectObject(dc, old);
    DeleteDC(dc);
    // A failed measurement falls back to the system font's 8 × 16.
    return width > 0 && height > 0 ? SIZE{width, height} : SIZE{8, 16};
}

DialogInfo* InfoLocked(HWND hwnd) {
    // Callers hold WaitHubMutex and use the returned pointer only while they hold it. A window
    // that is not a dialog gives nullptr.
    Window* w = UiCore::FindWindow(hwnd);
    return w && w->dialog ? w->dialog.get() : nullptr;
}

// Copies the fields callers need, so they can use them after the lock is released. msgResult and
// ownsFont are not copied.
DialogInfo Snapshot(HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    DialogInfo copy;
    if (DialogInfo* d = InfoLocked(hwnd)) {
        copy.proc = d->proc;
        copy.ended = d->ended;
        copy.result = d->result;
        copy.font = d->font;
        copy.baseUnits = d->baseUnits;
        copy.defId = d->defId;
    }
    return copy;
}

// Messages whose answer the dialog procedure returns itself instead of through DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    // For these messages the procedure's return value is the answer itself. For every other
    // message a nonzero return only means it was handled.
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_INITDIALOG ||
           message == WM_QUERYDRAGICON || message == WM_COMPAREITEM || message == WM_VKEYTOITEM ||
           message == WM_CHARTOITEM;
}

LRESULT DefaultDialogHandling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The dialog asks itself for WM_CTLCOLORDLG, so its procedure can supply the background
        // brush. Anything that is not a brush falls back to COLOR_3DFACE.
        LRESULT answer = SendMessageW(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd));
        HBRUSH brush = answer && GetObjectType(reinterpret_cast<HGDIOBJ>(answer)) == OBJ_BRUSH
                           ? reinterpret_cast<HBRUSH>(answer)
                           : GetSysColorBrush(COLOR_3DFACE);
        RECT rc{};
        GetClientRect(hwnd, &rc);
        FillRect(dc, &rc, brush);
        return 1;
    }
    case WM_CLOSE:
        // The close box is the Cancel button of a dialog.
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_SETFONT: {
        std::lock_guard lock(WaitHubMutex());
        if (DialogInfo* d = InfoLocked(hwnd)) {
            // Once a different font is set, the dialog no longer counts the font as its own.
            // Setting the same font again keeps ownership, as the WM_SETFONT sent during creation
            // does.
            if (d->ownsFont && d->font != reinterpret_cast<HFONT>(wParam)) d->ownsFont = false;
            d->font = reinterpret_cast<HFONT>(wParam);
        }
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(Snapshot(hwnd).font);
    case DM_GETDEFID: {
        const WORD id = Snapshot(hwnd).defId;
        // Returns 0 when there is no default button. Otherwise the id is in the low word and
        // DC_HASDEFID in the high word.
        return id ? MAKELONG(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
        std::lock_guard lock(WaitHubMutex());
        // The id is truncated to a WORD. Setting 0 makes DM_GETDEFID report that there is no
        // default.
        if (DialogInfo* d = InfoLocked(hwnd)) d->defId = static_cast<WORD>(wParam);
        return TRUE;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HWND FirstTabStop(HWND dialog) {
    // Children are walked from GW_CHILD along GW_HWNDNEXT. The first that is a tab stop, visible
    // and not disabled wins, and nullptr means none qualifies.
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        const DWORD style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return h;
    }
    return nullptr;
}

bool Ended(HWND dialog) {
    std::lock_guard lock(WaitHubMutex());
    DialogInfo* d = InfoLocked(dialog);
    // A dialog that no longer exists counts as ended, so the modal loop stops waiting on it.
    return !d || d->ended;
}

const DialogTemplate* FindTemplate(HINSTANCE instance, LPCWSTR name, std::shared_ptr<const DialogTemplate>& keep) {
    UiResourceProvider* provider = GetUiResourceProvider();
    // `keep` owns the template, so the returned pointer stays valid as long as the caller holds
    // `keep`. A null name or no provider counts as not found.
    keep = provider && name ? provider->FindDialogTemplate(instance, name) : nullptr;
    if (!keep) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return keep.get();
}

}  // namespace

LRESULT WINAPI DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DLGPROC proc = nullptr;
    {
        std::lock_guard lock(WaitHubMutex());
        if (DialogInfo* d = InfoLocked(hwnd)) {
            proc = d->proc;
            // msgResult is reset before each call, so a value left over from an earlier message is
            // never returned. The lock is released before the procedure runs, because the
            // procedure may call back into these functions.
            d->msgResult = 0;
        }
    }
    if (proc) {
        const INT_PTR handled = proc(hwnd, message, wParam, lParam);
        // The WM_INITDIALOG return is the procedure's own answer even when it is 0, since that
        // answer decides whether focus is set.
        if (message == WM_INITDIALOG) return handled;
        if (AnswersDirectly(message)) {
            if (handled) return handled;
        } else if (handled) {
            std::lock_guard lock(WaitHubMutex());
            DialogInfo* d = InfoLocked(hwnd);
            // A handled message answers with the msgResult the procedure left. A dialog destroyed
            // meanwhile answers 0.
            return d ? d->msgResult : 0;
        }
        // The message was unhandled. If the procedure destroyed the window, the default handling
        // is skipped.
        if (!IsWindow(hwnd)) return 0;
    }
    return DefaultDialogHandling(hwnd, message, wParam, lParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogTemplate* dialog, HWND parent, DLGPROC proc,
                                LPARAM param) {
    if (!dialog) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The dialog font and its base units.
    HFONT font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    bool ownsFont = false;
    SIZE base{8, 16};
    if ((dialog->style & DS_SETFONT) && !dialog->typeface.empty()) {
        // A point size of 0 is taken as 8. Points become pixels at 96 dpi, so 8 points gives
        // lfHeight -MulDiv(8, 96, 72) = -11. The negative value asks for that character height.
        const int points = dialog->pointSize ? dialog->pointSize : 8;
        LOGFONTW lf{};
        lf.lfHeight = -MulDiv(points, 96, 72);
        lf.lfWeight = dialog->weight ? dialog->weight : FW_NORMAL;
        lf.lfItalic = dialog->italic ? 1 : 0;
        lf.lfCharSet = DEFAULT_CHARSET;
        CopyWide(lf.lfFaceName, LF_FACESIZE, dialog->typeface);
        font = CreateFontIndirectW(&lf);
        ownsFont = true;
        base = FontBaseUnits(font);
    }
    // Converts dialog units to pixels: horizontal units times base.cx / 4, vertical units times
    // base.cy / 8. With base 6 × 13, 100 units across is 150 px and 50 units down is MulDiv(50,
    // 13, 8) = 81.
    auto px = [&](int du, bool vertical) { return MulDiv(du, vertical ? base.cy : base.cx, vertical ? 8 : 4); };

    const bool child = (dialog->style & WS_CHILD) != 0;
    DWORD exStyle = dialog->exStyle;
    if (dialog->style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    // The window is created hidden and shown only once its controls exist and WM_INITDIALOG has
    // run.
    const DWORD style = dialog->style & ~WS_VISIBLE;
    Window probe;
    probe.style = style;
    probe.exStyle = exStyle;
    // A Window that is never created gives the frame insets for this style. The template's size is
    // the client area, and the outer size grows by the frame.
    const RECT in = probe.Insets();
    const int width = px(dialog->cx, false) + in.left + in.right;
    const int height = px(dialog->cy, true) + in.top + in.bottom;
    POINT at{px(dialog->x, false), px(dialog->y, true)};
    // DS_CENTER centres on the whole screen and ignores the template's x and y. Child dialogs and
    // DS_ABSALIGN keep the template's coordinates as they are.
    if (dialog->style & DS_CENTER) {
        at = POINT{(GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
    } else if (parent && !child && !(dialog->style & DS_ABSALIGN)) {
        ClientToScreen(parent, &at);  // a popup is placed relative to its owner's client area
    }

    HWND hwnd = UiCore::CreateWindowCore(exStyle, kDialogClass, &DefDlgProcW, dialog->caption.c_str(), style, at.x,
                                         at.y, width, height, parent, nullptr, instance, nullptr, true);
    if (!hwnd) {
        // The font is deleted only when this call created it.
        if (ownsFont) DeleteObject(font);
        return nullptr;
    }
    {
        std::lock_guard lock(WaitHubMutex());
        if (DialogInfo* d = InfoLocked(hwnd)) {
            // The font and base units are stored before any control is created or any message
            // reaches the dialog.
            d->font = font;
            d->ownsFont = ownsFont;
            d->baseUnits = base;
        }
    }
    // At this point the dialog procedure is not yet installed, so the message goes to the default
    // handling. The font is the stored one, so ownsFont stays true.
    if (dialog->style & DS_SETFONT) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    for (const DialogItemTemplate& item : dialog->items) {
        std::u16string_view cls = item.windowClass;
        DWORD itemStyle = item.style | WS_CHILD;
        // Controls are created in template order, each with WS_CHILD forced and parent
        // notification turned off.
        DWORD itemEx = item.exStyle | WS_EX_NOPARENTNOTIFY;
        // Bordered edits get the sunken 3-D edge, as dialogs have drawn them since 3-D controls.
        if (EqualsNoCase(cls, kEditClass) && (itemStyle & WS_BORDER)) {
            itemStyle &= ~WS_BORDER;
            itemEx |= WS_EX_CLIENTEDGE;
        }
        WNDPROC itemProc = UiCore::FindControlClass(cls);
        if (!itemProc) itemProc = &GenericControlProc;  // a kind of control not built yet still gets its window
        // An item whose text names a resource starts with empty text. Statics load that resource
        // below.
        const std::u16string text = item.textResource ? u"" : item.text;
        HWND control = UiCore::CreateWindowCore(itemEx, cls, itemProc, text.c_str(), itemStyle, px(item.x, false),
                                                px(item.y, true), px(item.cx, false), px(item.cy, true), hwnd,
                                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                                nullptr, false);
        // A control that fails to be created is skipped, and the rest are still built.
        if (!control) continue;
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The template's first default push button is the dialog's default.
        if (EqualsNoCase(cls, kButtonClass) && (itemStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            std::lock_guard lock(WaitHubMutex());
            // Only the first BS_DEFPUSHBUTTON becomes the default, because later ones find defId
            // already set.
            if (DialogInfo* d = InfoLocked(hwnd); d && d->defId == 0) d->defId = item.id;
        }
        if (item.textResource && EqualsNoCase(cls, kStaticClass)) {
            const DWORD type = itemStyle & SS_TYPEMASK;
            // A bitmap or icon that fails to load leaves the static empty.
            if (type == SS_BITMAP)
                if (HBITMAP bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(item.textResource)))
                    UiCore::TakeStaticImage(control, bitmap);
            // Each static gets an icon of its own, so a language pack freed and another
            // opened in its place can never leave an icon of the first one on show.
            if (type == SS_ICON)
                if (HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(item.textResource), IMAGE_ICON, 0, 0,
                                             LR_DEFAULTSIZE))
                    UiCore::TakeStaticIcon(control, static_cast<HICON>(icon));
        }
    }

    {
        std::lock_guard lock(WaitHubMutex());
        // The procedure is installed only after every control exists, so the messages sent during
        // construction never reach it.
        if (DialogInfo* d = InfoLocked(hwnd)) d->proc = proc;
    }
    HWND focus = FirstTabStop(hwnd);
    // The first tab stop is offered as wParam. A nonzero return accepts it, and focus is set only
    // if that control still exists.
    if (SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && focus && IsWindow(focus))
        SetFocus(focus);
    // The procedure may destroy the dialog during WM_INITDIALOG, and then the call returns
    // nullptr.
    if (!IsWindow(hwnd)) return nullptr;
    // Where it was placed, and as wide as its initialisation made it, it is shown inside the screen.
    if (!child) UiCore::KeepInsideScreen(hwnd);
    // The dialog is shown only when the template asks for it and EndDialog was not called during
    // initialisation.
    if ((dialog->style & WS_VISIBLE) && !Ended(hwnd)) ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* dialog, HWND parent, DLGPROC proc,
                                LPARAM param) {
    HWND owner = parent;
    while (owner && (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
    // The owner is disabled only if it was enabled, so it is re-enabled only when this call
    // disabled it.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    HWND hwnd = CreateDialogIndirectParamW(instance, dialog, owner, proc, param);
    INT_PTR result = -1;
    if (hwnd) {
        // A modal dialog is shown even when its template lacks WS_VISIBLE.
        if (!Ended(hwnd)) ShowWindow(hwnd, SW_SHOWNORMAL);
        MSG msg;
        while (!Ended(hwnd)) {
            if (!GetMessageW(&msg, nullptr, 0, 0)) {
                // GetMessageW returned WM_QUIT. It is posted again so the outer loop also quits.
                PostQuitMessage(static_cast<int>(msg.wParam));  // the loop above this one gets the quit too
                break;
            }
            // Keys go to the dialog's handling first. Only messages it does not take are
            // translated and dispatched.
            if (!IsDialogMessageW(hwnd, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        const DialogInfo info = Snapshot(hwnd);
        // The result stays -1 when the dialog could not be created.
        if (info.ended) result = info.result;
    }
    if (disableOwner) EnableWindow(owner, TRUE);
    // EndDialog only hides the dialog, so the modal call destroys it here, after the owner is
    // enabled again.
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    return result;
}

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    std::shared_ptr<const DialogTemplate> keep;
    const DialogTemplate* dialog = FindTemplate(instance, templateName, keep);
    return dialog ? CreateDialogIndirectParamW(instance, dialog, parent, proc, param) : nullptr;
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    std::shared_ptr<const DialogTemplate> keep;
    const DialogTemplate* dialog = FindTemplate(instance, templateName, keep);
    return dialog ? DialogBoxIndirectParamW(instance, dialog, parent, proc, param) : -1;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    {
        std::lock_guard lock(WaitHubMutex());
        DialogInfo* d = InfoLocked(dialog);
        if (!d) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The flag and result are set under the lock before the WM_NULL is posted, so the woken
        // loop sees Ended() true.
        d->ended = true;
        d->result = result;
        UiCore::Notify();
    }
    ShowWindow(dialog, SW_HIDE);
    // The post makes GetMessageW return, so the modal loop rechecks Ended.
    PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
    // Only WM_KEYDOWN messages for the dialog itself or one of its descendants are handled.
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    if (msg->message != WM_KEYDOWN) return FALSE;
    switch (msg->wParam) {
    case VK_ESCAPE:
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return TRUE;
    case VK_RETURN: {
        // A window styled ES_WANTRETURN keeps Enter for itself.
        if (GetWindowLongW(msg->hwnd, GWL_STYLE) & ES_WANTRETURN) return FALSE;
        const auto answer = static_cast<DWORD>(SendMessageW(dialog, DM_GETDEFID, 0, 0));
        // Without a default button, Enter means IDOK.
        const WORD id = HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : WORD(IDOK);
        HWND button = GetDlgItem(dialog, id);
        // Enter on a disabled or hidden default button is swallowed. A missing button still sends
        // the command, with lParam null.
        if (button && (!IsWindowEnabled(button) || !IsWindowVisible(button))) return TRUE;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
    }
    case VK_F1: {
        // The dialog is asked for help about the window the key was pressed in.
        HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(msg->hwnd), msg->hwnd, 0, POINT{0, 0}};
        SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        return TRUE;
    }
    case VK_TAB:
        return TRUE;  // FIXME: focus moves are not modelled beyond SetFocus
    default:
        return FALSE;
    }
}

// Uses the same rule as the conversion at creation. With base 6 × 13, {0, 0, 100, 50} becomes {0,
// 0, 150, 81}.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect) return FALSE;
    SIZE base{};
    {
        std::lock_guard lock(WaitHubMutex());
        DialogInfo* d = InfoLocked(dialog);
        if (!d) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        base = d->baseUnits;
    }
    rect->left = MulDiv(rect->left, base.cx, 4);
    rect->right = MulDiv(rect->right, base.cx, 4);
    rect->top = MulDiv(rect->top, base.cy, 8);
    rect->bottom = MulDiv(rect->bottom, base.cy, 8);
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(dialog);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Only direct children are searched, and the first match wins. The id is compared through
    // UINT, so -1 matches a stored 0xFFFFFFFF.
    for (HWND c : w->children)
        if (Window* cw = UiCore::FindWindow(c); cw && cw->id == static_cast<UINT_PTR>(static_cast<UINT>(id))) return c;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Top-level windows report 0.
    return w->IsChild() ? static_cast<int>(w->id) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextW(control, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int capacity) {
    // The buffer is emptied first, so it reads as empty when there is no such control.
    if (text && capacity > 0) text[0] = 0;
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(GetWindowTextW(control, text, capacity)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    std::u16string digits;
    const bool negative = isSigned && static_cast<int>(value) < 0;
    // Negation goes through int64, so INT_MIN (0x80000000) becomes 2147483648 without overflow.
    uint64_t v = negative ? uint64_t(-int64_t(static_cast<int>(value))) : value;
    // The do-while loop writes "0" for 0. For -305 it builds "305" and then prefixes "-".
    do {
        digits.insert(digits.begin(), char16_t(u'0' + v % 10));
        v /= 10;
    } while (v);
    if (negative) digits.insert(digits.begin(), u'-');
    return SetDlgItemTextW(dialog, id, digits.c_str());
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    // 32 units hold any 32-bit number with its sign.
    WCHAR buffer[32] = {};
    if (!GetDlgItem(dialog, id)) return 0;
    GetDlgItemTextW(dialog, id, buffer, 32);
    std::u16string_view s = WideView(buffer);
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && s.front() == u'-' && isSigned) {
        negative = true;
        s.remove_prefix(1);
    }
    // An empty text, or a lone "-", fails.
    if (s.empty()) return 0;
    int64_t value = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c - u'0');
        // The limit is checked after each digit: 2147483647 for positive signed values, 2147483648
        // when negative, and 4294967295 unsigned. The value therefore never outgrows int64.
        if (value > (isSigned ? int64_t(INT32_MAX) + negative : int64_t(UINT32_MAX))) return 0;
    }
    if (translated) *translated = TRUE;
    // A negative result is returned as its unsigned bit pattern, so "-5" gives 0xFFFFFFFB.
    return static_cast<UINT>(negative ? -value : value);
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return FALSE;
    // `check` is passed as wParam and the reply is ignored. TRUE only means the control exists.
    SendMessageW(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // Returns 0 when there is no such control.
    return control ? static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0)) : 0;
}
