// Measuring the texts of controls against the room they leave for them.
#include "Platform/ui/TextFitTesting.h"

#include <gtest/gtest.h>

#include <optional>

#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/WinUser.h"

namespace {

// What a check box or radio button keeps of its width for the box and the
// gap after it, a group box for the frame left and right of its label, a
// push button for its 3-D edges, and a combo box's entry beside its button.
constexpr int kCheckRoom = 13 + 4;
constexpr int kGroupLabelRoom = 16;
constexpr int kPushButtonEdges = 4;
constexpr int kComboEntryEdges = 4;

struct Room {
    RECT box{0, 0, 0, 0};
    UINT format = DT_SINGLELINE;
};

std::u16string ClassOf(HWND control) {
    WCHAR name[32] = {};
    GetClassNameW(control, name, 32);
    return name;
}

// The room a control leaves for its text and the format it draws it in;
// nullopt for a control that shows no text of its own.
std::optional<Room> TextRoom(HWND control, const std::u16string& cls) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    Room r;
    GetClientRect(control, &r.box);
    if (EqualsNoCase(cls, u"Static")) {
        const DWORD type = style & SS_TYPEMASK;
        if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) r.format = DT_WORDBREAK;
        else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) r.format = DT_SINGLELINE;
        else return std::nullopt;
        return r;
    }
    if (EqualsNoCase(cls, u"ComboBox")) {
        r.box.right -= GetSystemMetrics(SM_CXVSCROLL) + kComboEntryEdges;
        return r;
    }
    if (!EqualsNoCase(cls, u"Button")) return std::nullopt;
    const DWORD type = style & BS_TYPEMASK;
    r.format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    if (type == BS_GROUPBOX) r.box.right -= kGroupLabelRoom;
    else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) r.box.right -= kPushButtonEdges;
    else r.box.right -= kCheckRoom;
    return r;
}

std::u16string TextOf(HWND control) {
    std::u16string text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, u'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

SIZE Measured(HWND control, const std::u16string& text, const Room& room) {
    HDC dc = CreateCompatibleDC(nullptr);
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    RECT need{0, 0, room.box.right, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, room.format | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{need.right, need.bottom};
}

std::vector<std::u16string> TextsOf(HWND control, const std::u16string& cls) {
    if (EqualsNoCase(cls, u"ComboBox")) return Automation::ComboItems(control);
    std::u16string text = TextOf(control);
    if (text.empty()) return {};
    return {text};
}

}  // namespace

std::vector<TextMisfit> TextMisfits(HWND control) {
    std::vector<TextMisfit> misfits;
    const std::u16string cls = ClassOf(control);
    const auto room = TextRoom(control, cls);
    if (!room) return misfits;
    const SIZE space{room->box.right, room->box.bottom};
    for (const auto& text : TextsOf(control, cls)) {
        const SIZE need = Measured(control, text, *room);
        // A combo box's entries are one line each in the list, whatever its height.
        const bool tooTall = !EqualsNoCase(cls, u"ComboBox") && need.cy > space.cy;
        if (need.cx > space.cx || tooTall) misfits.push_back(TextMisfit{GetDlgCtrlID(control), text, need, space});
    }
    return misfits;
}

void ExpectTextFits(HWND control) {
    for (const auto& m : TextMisfits(control))
        ADD_FAILURE() << "control " << m.controlId << " \"" << Utf16ToUtf8(m.text) << "\" needs " << m.needed.cx
                      << " x " << m.needed.cy << ", has " << m.room.cx << " x " << m.room.cy;
}

int ExpectTextsFit(HWND window) {
    int measured = 0;
    for (HWND control = GetWindow(window, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        const std::u16string cls = ClassOf(control);
        if (!TextRoom(control, cls)) continue;
        measured += static_cast<int>(TextsOf(control, cls).size());
        ExpectTextFits(control);
    }
    return measured;
}
