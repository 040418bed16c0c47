// The notification area: the shell's add / modify / delete rules, the
// callback message a click posts, failures on demand, and the PNG.
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/gdi/GdiTestSupport.h"
#include "Platform/shell/NotifyIcon.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MouseApi.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

// An application message the tests give as every icon's callback, so a click's post can be told
// from the other messages the window logs.
constexpr UINT kCallback = WM_APP + 5;

class Tray : public testing::Test {
protected:
    void SetUp() override {
        // The icons live in the desktop, not the fixture: clearing here keeps icons an earlier
        // test left from breaking the first NIM_ADD.
        ClearTray();
        // Messages that reach this window are logged in recorder, where the click test looks for
        // the callback.
        hwnd = MakeRecordedWindow(recorder);
        data.cbSize = sizeof data;
        data.hWnd = hwnd;
        // An icon is named by window and id together; the tests add, click and place it as (hwnd,
        // 101).
        data.uID = 101;
    }
    void TearDown() override {
        DestroyWindow(hwnd);
        ClearTray();
        DrainQueue();
    }
    // Fills the record for one Shell_NotifyIconW call; the callback message is always kCallback,
    // so a test that wants none fills the record itself.
    BOOL Call(DWORD message, UINT flags, HICON icon, std::u16string_view tip = u"") {
        data.uFlags = flags;
        data.hIcon = icon;
        data.uCallbackMessage = kCallback;
        // Zeroing the whole tip first leaves it terminated and drops the tail of a longer tip from
        // an earlier call; the text must fit in the 128 characters.
        std::fill(std::begin(data.szTip), std::end(data.szTip), u'\0');
        std::copy(tip.begin(), tip.end(), data.szTip);
        return Shell_NotifyIconW(message, &data);
    }
    // Turns a number into an HICON, for tests that only compare handles; the tray reports back the
    // handle it was given.
    static HICON Icon(uintptr_t n) { return reinterpret_cast<HICON>(n); }

    Recorder recorder;
    HWND hwnd = nullptr;
    NOTIFYICONDATAW data{};
};

TEST_F(Tray, AddModifyDeleteFollowTheShellsRules) {
    // No icon (hwnd, 101) exists yet, so there is nothing to change or delete.
    EXPECT_FALSE(Call(NIM_MODIFY, NIF_ICON, Icon(8)));  // nothing to change yet
    EXPECT_FALSE(Call(NIM_DELETE, 0, nullptr));
    ASSERT_TRUE(Call(NIM_ADD, NIF_ICON | NIF_TIP | NIF_MESSAGE, Icon(8), u"Printer: 33 of 40"));
    // A second NIM_ADD for the same window and id fails; the first icon keeps its tip and
    // callback, as checked below.
    EXPECT_FALSE(Call(NIM_ADD, NIF_ICON, Icon(8)));  // the same icon twice
    auto icons = TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].icon, Icon(8));
    EXPECT_EQ(icons[0].tip, u"Printer: 33 of 40");
    EXPECT_EQ(icons[0].callbackMessage, kCallback);

    // A change takes only the fields its flags name.
    ASSERT_TRUE(Call(NIM_MODIFY, NIF_ICON, Icon(12), u"ignored"));
    // NIF_ICON alone replaced the picture, 8 by 12, and the tip passed with it was not taken.
    icons = TrayIcons();
    EXPECT_EQ(icons[0].icon, Icon(12));
    EXPECT_EQ(icons[0].tip, u"Printer: 33 of 40");
    // NIF_TIP alone: the null icon in the record does not clear the picture.
    ASSERT_TRUE(Call(NIM_MODIFY, NIF_TIP, nullptr, u"Printer: 32 of 40"));
    EXPECT_EQ(TrayIcons()[0].tip, u"Printer: 32 of 40");
    EXPECT_EQ(TrayIcons()[0].icon, Icon(12));

    ASSERT_TRUE(Call(NIM_DELETE, 0, nullptr));
    EXPECT_TRUE(TrayIcons().empty());
}

TEST_F(Tray, RefusesShortRecordsDeadWindowsAndFailsOnDemand) {
    // Any cbSize short of the shell 5.0 record's is refused with ERROR_INVALID_PARAMETER.
    data.cbSize = 88;
    SetLastError(0);
    EXPECT_FALSE(Call(NIM_ADD, NIF_ICON, Icon(8)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    data.cbSize = sizeof data;
    // 7 is none of NIM_ADD, NIM_MODIFY and NIM_DELETE.
    EXPECT_FALSE(Call(7, NIF_ICON, Icon(8)));

    // A handle that names no window: NIM_ADD refuses to add an icon for it.
    data.hWnd = reinterpret_cast<HWND>(0x7777);
    EXPECT_FALSE(Call(NIM_ADD, NIF_ICON, Icon(8)));
    data.hWnd = hwnd;

    // Only the first call after this fails and adds nothing; the same call then succeeds.
    FailNextTrayCalls(1);
    EXPECT_FALSE(Call(NIM_ADD, NIF_ICON, Icon(8)));
    EXPECT_TRUE(TrayIcons().empty());
    EXPECT_TRUE(Call(NIM_ADD, NIF_ICON, Icon(8)));
    EXPECT_EQ(TrayIcons().size(), 1u);
}

TEST_F(Tray, AClickPostsTheCallbackMessageWithTheIconAndTheMouseMessage) {
    ASSERT_TRUE(Call(NIM_ADD, NIF_ICON | NIF_MESSAGE, Icon(8)));
    ASSERT_TRUE(Automation::ClickTrayIcon(hwnd, 101, WM_RBUTTONUP));
    // The callback is posted, not sent; PumpPending dispatches it so the recorder sees it.
    PumpPending();
    const auto entries = recorder.Entries();
    auto it = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.message == kCallback; });
    ASSERT_NE(it, entries.end());
    // As the shell does: wParam carries the icon id, lParam the mouse message.
    EXPECT_EQ(it->wParam, 101u);
    EXPECT_EQ(it->lParam, static_cast<LPARAM>(WM_RBUTTONUP));
    // The pointer is on the icon, where a menu the click opens appears.
    POINT at{};
    GetCursorPos(&at);
    const POINT icon = Automation::TrayIconPosition(hwnd, 101);
    EXPECT_EQ(at.x, icon.x);
    EXPECT_EQ(at.y, icon.y);

    // Id 102 was never added.
    EXPECT_FALSE(Automation::ClickTrayIcon(hwnd, 102, WM_RBUTTONUP));
    // An icon without a callback message cannot be clicked.
    ASSERT_TRUE(Call(NIM_DELETE, 0, nullptr));
    // Call would set kCallback again, so the record is filled by hand to add an icon with no
    // callback message.
    data.uCallbackMessage = 0;
    data.uFlags = NIF_ICON;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(Automation::ClickTrayIcon(hwnd, 101, WM_RBUTTONUP));
}

TEST_F(Tray, TheTrayRendersWithAnOpenMenuAboveIt) {
    ASSERT_TRUE(Call(NIM_ADD, NIF_ICON | NIF_TIP, Icon(8), u"tip"));
    const auto dir = std::filesystem::path(testing::TempDir());
    ASSERT_TRUE(Automation::SaveTrayToPng(dir / "tray.png"));
    const auto plain = std::filesystem::file_size(dir / "tray.png");
    EXPECT_GT(plain, 0u);

    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"Show Status Window");
    // TrackPopupMenu does not return while its menu is open, so the window opens it on WM_USER and
    // the PNG is taken meanwhile from a second thread.
    recorder.answer = [menu](HWND h, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_USER) return false;
        TrackPopupMenu(menu, 0, 0, 0, 0, h, nullptr);
        return true;
    };
    // Waits for the open menu, saves, then dismisses it, which lets TrackPopupMenu, and so
    // SendMessageW below, return.
    TestThread chooser([&] {
        ASSERT_TRUE(Automation::WaitForOpenMenu(hwnd));
        EXPECT_TRUE(Automation::SaveTrayToPng(dir / "tray-menu.png"));
        Automation::DismissMenu(hwnd);
    });
    SendMessageW(hwnd, WM_USER, 0, 0);
    chooser.Join();
    // The picture with the menu drawn must make a larger file than the plain tray.
    EXPECT_GT(std::filesystem::file_size(dir / "tray-menu.png"), plain);
    DestroyMenu(menu);
}

// A bottom-up 32-bit icon picture of one opaque colour (BGR), its top-left
// quarter transparent.
std::vector<uint8_t> ColourIcon(int size, uint8_t b, uint8_t g, uint8_t r) {
    // Rows go from y = size - 1 down to 0, so the first stored row is the picture's bottom one, as
    // a bottom-up DIB wants; pixel (x, y) gets alpha 0 when both are below size / 2 (for 32, x and
    // y from 0 to 15), else 255.
    std::vector<uint8_t> rows;
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const bool clear = x < size / 2 && y < size / 2;
            rows.insert(rows.end(), {b, g, r, static_cast<uint8_t>(clear ? 0 : 255)});
        }
    return MakePackedDib(size, size, 32, {}, rows);
}

TEST_F(Tray, EachIconIsDrawnInItsSlot) {
    // A 32-pixel icon is drawn at the tray's 16 x 16; its clear quarter shows the strip.
    HICON red = CreateIconFromDib(ColourIcon(32, 0, 0, 255));
    HICON blue = CreateIconFromDib(ColourIcon(16, 255, 0, 0));
    ASSERT_TRUE(Call(NIM_ADD, NIF_ICON, red));
    // A second icon of the same window, told apart by its id.
    data.uID = 102;
    ASSERT_TRUE(Call(NIM_ADD, NIF_ICON, blue));
    data.uID = 103;
    // The third icon has a tip but no picture, yet it still gets a slot and a box.
    ASSERT_TRUE(Call(NIM_ADD, NIF_TIP, nullptr, u"no picture"));

    std::vector<RECT> boxes;
    HBITMAP tray = Automation::DrawTray(TrayIcons(), nullptr, &boxes);
    ASSERT_EQ(boxes.size(), 3u);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, tray);
    // The strip's colour, seen wherever no opaque icon pixel lies.
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // Each box is sampled inside the opaque part near its lower right and inside the clear quarter
    // near its upper left; the red icon's clear 16 x 16 quarter shrinks to 8 x 8 at the tray's
    // size, so box.left + 1 still shows the strip.
    const struct {
        size_t icon;
        COLORREF lowerRight, upperLeft;
    } cases[] = {{0, RGB(255, 0, 0), face}, {1, RGB(0, 0, 255), face}, {2, face, face}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        const RECT& box = boxes[c.icon];
        EXPECT_EQ(box.right - box.left, 16);
        // right and bottom are exclusive, so right - 2 is the second-to-last column inside the
        // box.
        EXPECT_EQ(GetPixel(dc, box.right - 2, box.bottom - 2), c.lowerRight);
        EXPECT_EQ(GetPixel(dc, box.left + 1, box.top + 1), c.upperLeft);
    }
    // Icons stand left to right in the order they were added, apart.
    EXPECT_LT(boxes[0].right, boxes[1].left);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(tray);
    DestroyIcon(red);
    DestroyIcon(blue);
}

}  // namespace
