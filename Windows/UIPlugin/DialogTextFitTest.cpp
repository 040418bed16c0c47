// Every text of the driver pages fits its control, in every language: each
// static's and button's text is measured with the control's own font against
// the room its control leaves for it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/res/PackResourceProvider.h"
#include "Platform/res/ResourcePackFormat.h"
#include "Platform/res/Resources.h"
#include "Platform/ui/WinUser.h"

namespace {

constexpr const char* kPacks[] = {"QRNR_Enu.DLL", "QRNR_Deu.DLL", "QRNR_Esp.DLL", "QRNR_Fra.DLL", "QRNR_Ita.DLL"};
constexpr WORD kPages[] = {600, 602};
// What a check box or radio button keeps of its width for the box and the gap after it.
constexpr int kCheckRoom = 13 + 4;
// What a group box keeps for the frame left and right of its label, and a
// push button for its 3-D edges.
constexpr int kGroupLabelRoom = 16;
constexpr int kPushButtonEdges = 4;

INT_PTR CALLBACK QuietPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::u16string TextOf(HWND control) {
    std::u16string text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, u'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The room a control leaves for its text and the format it draws it with;
// false for a control that shows no text.
bool TextRoom(HWND control, RECT& room, UINT& format) {
    WCHAR name[32] = {};
    GetClassNameW(control, name, 32);
    const std::u16string cls(name);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    GetClientRect(control, &room);
    if (cls == u"Static" || cls == u"STATIC") {
        const DWORD type = style & SS_TYPEMASK;
        if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) format = DT_WORDBREAK;
        else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) format = DT_SINGLELINE;
        else return false;
        return true;
    }
    if (cls != u"Button" && cls != u"BUTTON") return false;
    const DWORD type = style & BS_TYPEMASK;
    format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    if (type == BS_GROUPBOX) room.right -= kGroupLabelRoom;
    else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) room.right -= kPushButtonEdges;
    else room.right -= kCheckRoom;
    return true;
}

}  // namespace

TEST(DialogTexts, EveryTextOfEveryPageFitsItsControlInEveryLanguage) {
    ScopedMachineRoot machine;
    UsePackResources();
    for (const char* file : kPacks) {
        const std::u16string path = u"C:\\Packs\\" + std::u16string(file, file + std::strlen(file));
        const auto host = *MapWindowsPath(path);
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(std::filesystem::path(QRN_BUILT_DATA) / file, host);
        HMODULE pack = LoadResourcePack(path.c_str());
        ASSERT_NE(pack, nullptr) << file;
        for (WORD id : kPages) {
            SCOPED_TRACE(testing::Message() << file << " dialog " << id);
            HRSRC found = FindResourceW(pack, MAKEINTRESOURCEW(id), RT_DIALOG);
            ASSERT_NE(found, nullptr);
            auto page = DialogTemplateFromResource(LoadResource(pack, found));
            ASSERT_NE(page, nullptr);
            // Shown on its own rather than inside a sheet; the layout is the same.
            DialogTemplate popup = *page;
            popup.style = (popup.style & ~WS_CHILD) | WS_POPUP;
            HWND dialog = CreateDialogIndirectParamW(pack, &popup, nullptr, &QuietPage, 0);
            ASSERT_NE(dialog, nullptr);
            int measured = 0;
            for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
                RECT room{};
                UINT format = 0;
                const std::u16string text = TextOf(control);
                if (text.empty() || !TextRoom(control, room, format)) continue;
                HDC dc = GetDC(control);
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
                RECT need = room;
                DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, format | DT_CALCRECT);
                SelectObject(dc, old);
                ReleaseDC(control, dc);
                const std::string shown(text.begin(), text.end());
                EXPECT_LE(need.right, room.right) << GetDlgCtrlID(control) << " \"" << shown << "\" is too wide: " << need.right << " > " << room.right;
                EXPECT_LE(need.bottom, room.bottom) << GetDlgCtrlID(control) << " \"" << shown << "\" is too tall: " << need.bottom << " > " << room.bottom;
                ++measured;
            }
            EXPECT_GT(measured, 5);  // the page's texts were there to measure
            DestroyWindow(dialog);
        }
        FreeResourcePack(pack);
    }
}
