// The message box as a dialog built from a template made on the spot.
#include "Platform/ui/MessageBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/ui/WinUser.h"

namespace {

struct ButtonSpec {
    int id;
    const char16_t* text;
};

// Buttons are listed left to right as they appear in the box. A type outside these six gives an
// empty list, and MessageBoxW rejects it.
std::vector<ButtonSpec> ButtonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDOK, u"OK"}};
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
    default: return {};
    }
}

// Lines the text takes at `widthDu` dialog units, at about four units a character.
int LinesFor(std::u16string_view text, int widthDu) {
    // At the 220-unit width MessageBoxW uses, a line holds 55 characters. A 120-character
    // paragraph takes 3 lines, and an empty text, or the empty piece after a trailing newline,
    // still counts as 1 line.
    const int perLine = std::max(1, widthDu / 4);
    int lines = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u'\n', start);
        const size_t length = (end == std::u16string_view::npos ? text.size() : end) - start;
        lines += std::max<int>(1, static_cast<int>((length + perLine - 1) / perLine));
        if (end == std::u16string_view::npos) return lines;
        start = end + 1;
    }
}

// What Escape or the close box does. The object lives on MessageBoxW's stack for the whole modal
// dialog.
struct BoxState {
    bool escapeAnswers = false;
    int escapeResult = IDCANCEL;
};

INT_PTR CALLBACK MessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The BoxState pointer handed to DialogBoxIndirectParamW arrives here and is kept in the
        // dialog for later WM_COMMAND messages.
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int id = LOWORD(static_cast<DWORD_PTR>(wParam));
    const auto* state = reinterpret_cast<const BoxState*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (id == IDCANCEL && !GetDlgItem(hwnd, IDCANCEL)) {
        // Escape or the close box: only a box with a way to cancel ends on it.
        if (state && state->escapeAnswers) EndDialog(hwnd, state->escapeResult);
        return TRUE;
    }
    // Only ids of controls that exist end the dialog. The dialog's result is the id of the button
    // pressed.
    if (GetDlgItem(hwnd, id)) EndDialog(hwnd, id);
    return TRUE;
}

}  // namespace

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::vector<ButtonSpec> buttons = ButtonsFor(type);
    if (buttons.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The sizes below are in dialog units.
    constexpr short kMargin = 10, kButtonWidth = 50, kButtonHeight = 14, kGap = 6, kIconSize = 20;
    const std::u16string body = text ? std::u16string(WideView(text)) : std::u16string();
    const bool icon = (type & MB_ICONMASK) != 0;
    const short textLeft = static_cast<short>(kMargin + (icon ? kIconSize + kGap : 0));
    const short textWidth = 220;
    // Nine units per line of text, but never less than the icon's height. For example, 3 lines
    // give 27 units and 1 line gives 20.
    const short textHeight = static_cast<short>(std::max<int>(kIconSize, LinesFor(body, textWidth) * 9));
    // Three buttons take 3 * 50 + 2 * 6 = 162 units.
    const short buttonsWidth = static_cast<short>(buttons.size() * kButtonWidth + (buttons.size() - 1) * kGap);
    // With an icon the text starts at 36, so the width is max(36 + 220, 162 + 10) + 10 = 266.
    const short width = static_cast<short>(std::max<int>(textLeft + textWidth, buttonsWidth + kMargin) + kMargin);
    const short buttonTop = static_cast<short>(kMargin + textHeight + kGap);

    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    dialog.cx = width;
    dialog.cy = static_cast<short>(buttonTop + kButtonHeight + kMargin);
    dialog.caption = caption ? std::u16string(WideView(caption)) : u"Error";
    dialog.pointSize = 8;
    dialog.typeface = u"MS Sans Serif";
    if (icon)
        dialog.items.push_back(DialogItemTemplate{kMessageBoxIconId, std::u16string(kStaticClass), u"", 0,
                                                  WS_CHILD | WS_VISIBLE | SS_ICON, 0, kMargin, kMargin, kIconSize,
                                                  kIconSize});
    dialog.items.push_back(DialogItemTemplate{static_cast<WORD>(kMessageBoxTextId), std::u16string(kStaticClass), body,
                                              0, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, textLeft, kMargin,
                                              textWidth, textHeight});
    // MB_DEFMASK bits shifted down give the button index, and an index past the last button falls
    // back to the last one.
    const size_t defaultIndex = std::min<size_t>(((type & MB_DEFMASK) >> 8), buttons.size() - 1);
    // This centers the row of buttons. In the 266-wide example, the first button starts at (266 -
    // 162) / 2 = 52.
    short x = static_cast<short>((width - buttonsWidth) / 2);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        dialog.items.push_back(DialogItemTemplate{static_cast<WORD>(buttons[i].id), std::u16string(kButtonClass),
                                                  buttons[i].text, 0, style, 0, x, buttonTop, kButtonWidth,
                                                  kButtonHeight});
        x = static_cast<short>(x + kButtonWidth + kGap);
    }
    BoxState state;
    // Only an OK-only box ends on Escape through BoxState, answering IDOK. Boxes with a Cancel
    // button end on IDCANCEL because that control exists. Yes/No and Abort/Retry/Ignore boxes
    // ignore Escape.
    state.escapeAnswers = (type & MB_TYPEMASK) == MB_OK;
    state.escapeResult = IDOK;
    const INT_PTR result =
        DialogBoxIndirectParamW(nullptr, &dialog, owner, &MessageBoxProc, reinterpret_cast<LPARAM>(&state));
    // A dialog result of zero or below becomes 0.
    return result > 0 ? static_cast<int>(result) : 0;
}
