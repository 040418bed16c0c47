// The status page's links: static controls made to look and act as web
// links by subclassing them and their dialog. A click opens the address
// with the shell, only when it lies on one of the configured hosts.
#include <cstdint>

#include "Platform/base/WideString.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/ui/MouseApi.h"
#include "Platform/ui/WinUser.h"
#include "Windows/UIPlugin/StatusPage.h"
#include "Common/Headers/WebAddresses.h"

namespace {

constexpr COLORREF kLinkColour = RGB(0, 0, 192);

// Window properties hold HANDLE values, so a window procedure is stored by converting it through
// uintptr_t to a handle and back, which keeps every bit of the pointer.
HANDLE ProcAsHandle(WNDPROC proc) { return reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(proc)); }
WNDPROC HandleAsProc(HANDLE handle) { return reinterpret_cast<WNDPROC>(reinterpret_cast<uintptr_t>(handle)); }

// The dialog and each link keep the procedure they replaced under the same property name, so one
// lookup serves both procedures; a window that was never subclassed yields null.
WNDPROC OriginalProc(HWND hwnd) { return HandleAsProc(GetPropW(hwnd, kPropOriginalProc)); }

LRESULT Forward(WNDPROC previous, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // With no stored procedure, messages go to the default window procedure rather than being
    // dropped.
    return previous ? CallWindowProcW(previous, hwnd, message, wParam, lParam)
                    : DefWindowProcW(hwnd, message, wParam, lParam);
}

// Puts the previous procedure back and drops the property that kept it.
void Unsubclass(HWND hwnd, WNDPROC previous) {
    if (previous) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropW(hwnd, kPropOriginalProc);
}

// Only addresses on the configured hosts are opened, whatever a link holds.
bool MayOpen(const WCHAR* address) {
    // A null or empty address is refused before any hosts are read.
    if (!address || !*address) return false;
    // The hosts are read again on every click, so the next click uses whatever hosts are
    // configured at that time.
    const WebHosts hosts = ReadWebHosts();
    const std::u16string_view text = WideView(address);
    // The address is accepted if it lies on either the supplies host or the support host.
    return IsAddressOnHost(text, hosts.supplies) || IsAddressOnHost(text, hosts.support);
}

LRESULT CALLBACK LinkParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC previous = OriginalProc(hwnd);
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Only the two link ids are handled here; any other command breaks out and goes on to the
        // dialog's own procedure.
        if (id != StatusPage::kSuppliesLink && id != StatusPage::kSupportLink) break;
        HWND control = GetDlgItem(hwnd, id);
        const auto* address = control ? static_cast<const WCHAR*>(GetPropW(control, kPropWeblink)) : nullptr;
        // Without a browser nothing opens, and nothing is said.
        if (MayOpen(address)) ShellExecuteW(hwnd, u"open", address, nullptr, nullptr, SW_SHOWNORMAL);
        // A link click counts as handled even when its address is refused, so the dialog's own
        // procedure never sees it.
        return 1;
    }
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lParam);
        // Only statics that MakeHyperlink marked are recoloured; every other static keeps what the
        // dialog gives it.
        if (!GetPropW(control, kPropHyperlink)) break;
        // The previous procedure runs first, so it prepares the DC and chooses the background
        // brush; setting the text colour afterwards makes the link colour win over any colour it
        // set.
        const LRESULT brush = Forward(previous, hwnd, message, wParam, lParam);
        SetTextColor(reinterpret_cast<HDC>(wParam), kLinkColour);
        return brush;
    }
    case WM_DESTROY:
        Unsubclass(hwnd, previous);
        return Forward(previous, hwnd, message, wParam, lParam);
    default:
        break;
    }
    return Forward(previous, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK LinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC previous = OriginalProc(hwnd);
    switch (message) {
    case WM_SETCURSOR: {
        // If the hand cursor fails to load, the arrow is used; returning TRUE keeps the parent
        // from setting a cursor of its own.
        HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
        SetCursor(hand ? hand : LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
    }
    case WM_MOUSEMOVE:
        // Entering the link without capture puts the underline font on it, repaints it, and
        // captures the mouse, so moves outside the control still reach this procedure.
        if (GetCapture() != hwnd) {
            SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropW(hwnd, kPropUnderlineFont)), FALSE);
            InvalidateRect(hwnd, nullptr, FALSE);
            SetCapture(hwnd);
        } else {
            // lParam holds client coordinates as two signed 16-bit values; the casts to short keep
            // the negative values that a captured mouse left of or above the control produces.
            POINT at{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                     static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
            // GetWindowRect gives screen coordinates, so the point is converted to screen
            // coordinates before the two are compared.
            ClientToScreen(hwnd, &at);
            RECT rect{};
            GetWindowRect(hwnd, &rect);
            if (!PtInRect(&rect, at)) {
                InvalidateRect(hwnd, nullptr, FALSE);
                // Releasing capture once the pointer is outside means that the next move back onto
                // the link takes the first branch again.
                ReleaseCapture();
            }
        }
        break;
    case WM_DESTROY:
        Unsubclass(hwnd, previous);
        // The underline font was created by MakeHyperlink, so it is deleted here; the original
        // font is only forgotten, never deleted.
        if (HANDLE font = RemovePropW(hwnd, kPropUnderlineFont)) DeleteObject(font);
        RemovePropW(hwnd, kPropHyperlink);
        // Every property the link set goes with it.
        RemovePropW(hwnd, kPropOrignalFont);
        RemovePropW(hwnd, kPropWeblink);
        return Forward(previous, hwnd, message, wParam, lParam);
    default:
        break;
    }
    return Forward(previous, hwnd, message, wParam, lParam);
}

}  // namespace

BOOL StatusPage::MakeHyperlink(HWND dialog, int controlId, const WCHAR* address) {
    // A null dialog or a control id of zero is refused before any window is touched.
    if (!dialog || controlId == 0) return FALSE;
    HWND control = GetDlgItem(dialog, controlId);
    if (!control) return FALSE;
    // The property doubles as the marker that the dialog is subclassed, so a dialog with several
    // links gets LinkParentProc only once.
    if (!GetPropW(dialog, kPropOriginalProc)) {
        const auto previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LinkParentProc)));
        SetPropW(dialog, kPropOriginalProc, ProcAsHandle(previous));
    }
    // SS_NOTIFY makes the static report clicks to its parent as WM_COMMAND, which LinkParentProc
    // turns into an open.
    SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | SS_NOTIFY);
    // The same marker check keeps a second call for the same control from chaining LinkProc onto
    // itself.
    if (!GetPropW(control, kPropOriginalProc)) {
        const auto previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LinkProc)));
        SetPropW(control, kPropOriginalProc, ProcAsHandle(previous));
    }
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    SetPropW(control, kPropOrignalFont, font);
    LOGFONTW lf{};
    // When the control has no font, or its font cannot be described, the system font's description
    // is used as the base for the underline font.
    if (!font || !GetObjectW(font, sizeof lf, &lf)) GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    lf.lfUnderline = TRUE;
    HFONT underline = CreateFontIndirectW(&lf);
    // On a repeated call the earlier underline font is deleted before the new one replaces it.
    if (HANDLE old = GetPropW(control, kPropUnderlineFont); old && old != underline) DeleteObject(old);
    SetPropW(control, kPropUnderlineFont, underline);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(underline), FALSE);
    // Any non-null handle serves as the flag, because WM_CTLCOLORSTATIC only tests whether the
    // property is present.
    SetPropW(control, kPropHyperlink, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(1)));
    // The property holds the caller's pointer itself, so the string must stay valid for as long as
    // the link can be clicked.
    SetPropW(control, kPropWeblink, const_cast<WCHAR*>(address));
    return TRUE;
}
