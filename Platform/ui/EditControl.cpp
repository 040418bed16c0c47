// The edit control: text with a selection, typed characters, a length
// limit, read-only and password modes, and EN_UPDATE / EN_CHANGE.
#include <algorithm>

#include "Platform/base/WideString.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Controls.h"
#include "Platform/ui/DrawnControl.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// Used when no limit has been set, when EM_SETLIMITTEXT passes zero, and as the ceiling that
// larger requests are clamped to.
constexpr DWORD kDefaultLimit = 0x7FFFFFFE;

// Per-window edit state. The text itself is held as the window text (written by Store, read by
// StoredText), so only the font, the limit and the selection live here.
class EditData final : public ControlData {
public:
    HFONT m_font = nullptr;
    DWORD m_limit = kDefaultLimit;
    // The two selection ends are character offsets and may be in either order. Replace sorts them
    // and clamps them to the text length before using them.
    DWORD m_selStart = 0;
    DWORD m_selEnd = 0;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// Writes through DefWindowProcW rather than sending WM_SETTEXT, so EditControlProc's WM_SETTEXT
// case does not run. The selection is therefore not moved to the end and no notification is sent,
// and callers notify on their own.
void Store(HWND hwnd, const std::u16string& text) {
    DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    InvalidateRect(hwnd, nullptr, TRUE);
}

// EN_UPDATE always goes before EN_CHANGE.
void Changed(HWND hwnd) {
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection with `insert`, as far as the limit lets it in.
bool Replace(HWND hwnd, EditData& d, std::u16string insert) {
    std::u16string text = StoredText(hwnd);
    // Example: text "hello" with the selection 4..2 gives start 2 and end 4. Then kept is 5 - 2 =
    // 3.
    const size_t start = std::min<size_t>(std::min(d.m_selStart, d.m_selEnd), text.size());
    const size_t end = std::min<size_t>(std::max(d.m_selStart, d.m_selEnd), text.size());
    const size_t kept = text.size() - (end - start);
    // Example: limit 5, text "abc" with no selection, insert "xyz". Here kept is 3 and 3 + 3 > 5,
    // so the insert is cut to "xy". If kept already reaches the limit (for example, the limit was
    // lowered after the text was set), the insert becomes empty.
    if (kept + insert.size() > d.m_limit) insert.resize(d.m_limit > kept ? d.m_limit - kept : 0);
    // Nothing to insert and nothing selected to delete means no change. Type turns this false into
    // EN_MAXTEXT.
    if (insert.empty() && start == end) return false;
    text.replace(start, end - start, insert);
    // The caret collapses to just after the inserted text.
    d.m_selStart = d.m_selEnd = static_cast<DWORD>(start + insert.size());
    Store(hwnd, text);
    return true;
}

void Type(HWND hwnd, EditData& d, WCHAR c) {
    const DWORD style = StyleOf(hwnd);
    if (style & ES_READONLY) return;
    if (c == VK_BACK) {
        // With no selection, backspace widens the selection one character to the left, so
        // replacing it with nothing deletes that character. At offset 0 there is nothing to widen
        // and Replace returns false.
        if (d.m_selStart == d.m_selEnd && d.m_selStart > 0) --d.m_selStart;
        // Returning here keeps backspace away from the EN_MAXTEXT branch below.
        if (Replace(hwnd, d, u"")) Changed(hwnd);
        return;
    }
    std::u16string insert;
    if (c == u'\r') {
        // Enter is dropped by a single-line edit. A multi-line edit inserts the CR LF pair.
        if (!(style & ES_MULTILINE)) return;
        insert = u"\r\n";
    } else if (c < 0x20) {
        return;
    } else {
        // ES_NUMBER accepts only the ASCII digits 0 to 9.
        if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return;
        // Case folding covers only the ASCII letters.
        if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
        if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
        insert.assign(1, c);
    }
    // The insert is never empty here. So false means the limit cut it to nothing with no selection
    // to delete, and the parent gets EN_MAXTEXT instead of a change.
    if (Replace(hwnd, d, insert)) Changed(hwnd);
    else NotifyParent(hwnd, EN_MAXTEXT);
}

void Paint(HWND hwnd, HDC dc, EditData& d) {
    const DWORD style = StyleOf(hwnd);
    // Read-only and disabled edits ask the parent for the static colours rather than the edit
    // colours.
    const bool passive = (style & (ES_READONLY | WS_DISABLED)) != 0;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH brush = UiCore::ControlBrush(hwnd, passive ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
    // With no brush nothing fills the background, since DrawnControlMessage suppresses the
    // separate erase.
    if (brush) FillRect(dc, &rc, brush);
    // SYSTEM_FONT is used until WM_SETFONT has given a font.
    HGDIOBJ oldFont = SelectObject(dc, d.m_font ? d.m_font : GetStockObject(SYSTEM_FONT));
    if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    std::u16string text = StoredText(hwnd);
    // Each character is shown as '*', so the displayed length matches the real length.
    if (style & ES_PASSWORD) text.assign(text.size(), u'*');
    UINT format = DT_NOPREFIX;
    if (style & ES_MULTILINE) format |= DT_WORDBREAK | DT_EDITCONTROL;
    else format |= DT_SINGLELINE;
    if (style & ES_CENTER) format |= DT_CENTER;
    else if (style & ES_RIGHT) format |= DT_RIGHT;
    // The text is inset one pixel from each edge.
    InflateRect(&rc, -1, -1);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
    SelectObject(dc, oldFont);
}

}  // namespace

LRESULT CALLBACK EditControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto d = UiCore::ControlState<EditData>(hwnd);
    // A window without edit state gets default handling only.
    if (!d) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        // Any text set from outside collapses the selection to the end of the new text.
        d->m_selStart = d->m_selEnd = static_cast<DWORD>(StoredText(hwnd).size());
        InvalidateRect(hwnd, nullptr, TRUE);
        // A program's change of the text is a change too; multi-line edits stay quiet about it.
        if (!(StyleOf(hwnd) & ES_MULTILINE)) Changed(hwnd);
        return result;
    }
    case EM_SETLIMITTEXT:
        // Example: wParam 0 gives the default limit, wParam 10 gives 10, and anything above
        // kDefaultLimit is clamped to it.
        d->m_limit = wParam ? static_cast<DWORD>(std::min<WPARAM>(wParam, kDefaultLimit)) : kDefaultLimit;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(d->m_limit);
    case EM_SETSEL: {
        const auto length = static_cast<LONG_PTR>(StoredText(hwnd).size());
        // A position below zero or past the text is clamped to the end of the text, never to zero.
        auto clampPos = [&](LONG_PTR v) { return static_cast<DWORD>(v < 0 || v > length ? length : v); };
        // Both arguments are narrowed to int first, so a -1 passed through the unsigned
        // WPARAM/LPARAM is still seen as -1.
        const auto start = static_cast<LONG_PTR>(static_cast<int>(wParam));
        const auto end = static_cast<LONG_PTR>(static_cast<int>(lParam));
        if (start == -1) {
            d->m_selStart = d->m_selEnd;  // -1 drops the selection
        } else {
            d->m_selStart = clampPos(start);
            // Example: on "hello", (2, -1) selects 2..5 and (7, 1) selects 5..1.
            d->m_selEnd = end == -1 ? static_cast<DWORD>(length) : clampPos(end);
        }
        return 0;
    }
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = d->m_selStart;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = d->m_selEnd;
        // The packed return keeps only the low 16 bits of each end. The pointers receive the full
        // values.
        return MAKELONG(static_cast<WORD>(d->m_selStart), static_cast<WORD>(d->m_selEnd));
    case EM_REPLACESEL:
        // lParam is read as a null-terminated wide string. The replacement obeys the limit and
        // leaves the caret after it.
        if (Replace(hwnd, *d, std::u16string(WideView(reinterpret_cast<LPCWSTR>(lParam))))) Changed(hwnd);
        return 0;
    case EM_SETREADONLY: {
        const DWORD style = StyleOf(hwnd);
        // Only the style bit changes. Type and Paint read the style afresh each time, so the
        // change takes effect at once.
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case WM_CHAR:
        // A disabled edit ignores typed characters.
        if (IsWindowEnabled(hwnd)) Type(hwnd, *d, static_cast<WCHAR>(wParam));
        return 0;
    default:
        // Font, enable and paint messages go through the shared handler. The painter captures the
        // state by reference and is used only within this call.
        return DrawnControlMessage(hwnd, message, wParam, lParam, d->m_font,
                                   [&](HDC dc, const PAINTSTRUCT&) { Paint(hwnd, dc, *d); });
    }
}
