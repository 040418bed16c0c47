// The screen as the desktop composes it from what the programs published:
// windows in z-order with their frames, and the tray with its tip or menu.
#include "Machine/desktop/DesktopPictures.h"

#include <gtest/gtest.h>

#include "Machine/desktop/KeyNames.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/WinUser.h"

namespace {

ScreenWindow Shown(uint64_t handle, RECT rect, RECT client, uint32_t colour, bool foreground) {
    ScreenWindow s;
    s.window.handle = handle;
    s.window.title = u"Window";
    s.window.shown = true;
    s.window.foreground = foreground;
    s.window.rect = rect;
    s.window.client = client;
    s.picture.width = static_cast<uint32_t>(client.right - client.left);
    s.picture.height = static_cast<uint32_t>(client.bottom - client.top);
    s.picture.argb.assign(size_t(s.picture.width) * s.picture.height, colour);
    return s;
}

TrayListing TrayWithTip(const std::u16string& tip) {
    TrayListing tray;
    tray.pid = 7;
    tray.state.icons.push_back(TrayIconRecord{1, 1, tip, 1, 1, {0xFF00C000u}});
    return tray;
}

// The pixels of the picture at these points.
std::vector<COLORREF> At(HBITMAP picture, const std::vector<POINT>& points) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    std::vector<COLORREF> colours;
    for (const POINT& p : points) colours.push_back(GetPixel(dc, p.x, p.y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return colours;
}

TEST(DesktopPictures, TheScreenDrawsTheTopWindowLastWithTheForegroundsTitleBarLitAndTheTrayOnTop) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // The top window (first) overlaps the one below it; a picture of none leaves its frame alone.
    std::vector<ScreenWindow> windows{
        Shown(1, {100, 100, 300, 250}, {103, 122, 297, 247}, 0xFFFF0000u, true),
        Shown(2, {200, 200, 400, 350}, {203, 222, 397, 347}, 0xFF0000FFu, false),
        Shown(3, {500, 100, 600, 200}, {503, 122, 597, 197}, 0, false),
    };
    windows[2].picture = {};
    HBITMAP screen = DrawScreen(windows, {TrayWithTip(u"36 of 40 prints remaining")});
    BITMAP bm{};
    GetObjectW(screen, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, width);
    EXPECT_EQ(bm.bmHeight, height);
    const auto colours = At(screen, {{150, 150}, {250, 240}, {350, 300}, {290, 110}, {390, 210}, {2, 2},
                                     {550, 150}, {width - 2, height - 40}});
    EXPECT_EQ(colours[0], RGB(255, 0, 0)) << "the top window's picture";
    EXPECT_EQ(colours[1], RGB(255, 0, 0)) << "the top window over the one below";
    EXPECT_EQ(colours[2], RGB(0, 0, 255)) << "the lower window where nothing covers it";
    EXPECT_EQ(colours[3], GetSysColor(COLOR_ACTIVECAPTION)) << "the foreground window's title bar";
    EXPECT_EQ(colours[4], GetSysColor(COLOR_INACTIVECAPTION)) << "another window's title bar";
    EXPECT_EQ(colours[5], GetSysColor(COLOR_BACKGROUND)) << "the desktop";
    EXPECT_EQ(colours[6], GetSysColor(COLOR_3DFACE)) << "a window that drew no picture: its frame";
    EXPECT_EQ(colours[7], GetSysColor(COLOR_INFOBK)) << "the tray icon's tip above it";
    DeleteObject(screen);

    // A window that grew between the listing and its picture shows no more than its listed client area.
    ScreenWindow grown = Shown(4, {100, 100, 300, 250}, {103, 122, 297, 247}, 0xFF00FF00u, false);
    grown.picture.height += 100;
    grown.picture.argb.resize(size_t(grown.picture.width) * grown.picture.height, 0xFF00FF00u);
    screen = DrawScreen({grown}, {});
    const auto around = At(screen, {{150, 200}, {150, 300}});
    EXPECT_EQ(around[0], RGB(0, 255, 0)) << "inside its client area";
    EXPECT_EQ(around[1], GetSysColor(COLOR_BACKGROUND)) << "below its frame, where it is not";
    DeleteObject(screen);

    // With a menu open the menu stands above the tray, and no tip.
    TrayListing withMenu = TrayWithTip(u"36 of 40 prints remaining");
    withMenu.state.menuOpen = true;
    withMenu.state.menuItems.push_back(TrayMenuItemRecord{10, MF_STRING, u"&Show Status"});
    screen = DrawScreen({}, {withMenu});
    EXPECT_NE(At(screen, {{width - 2, height - 40}})[0], GetSysColor(COLOR_INFOBK));
    DeleteObject(screen);
}

TEST(KeyNames, APersonsNameForAKeyOrItsCode) {
    const struct {
        const char* word;
        std::optional<WORD> key;
    } cases[] = {
        {"Enter", 0x0D},  {"ESCAPE", 0x1B}, {"tab", 0x09},    {"F1", 0x70},     {"f11", 0x7A},
        {"F24", 0x87},    {"a", 'A'},       {"7", '7'},       {"27", 0x1B},     {"0x7a", 0x7A},
        {"F25", std::nullopt}, {"F0", std::nullopt}, {"Press", std::nullopt}, {"", std::nullopt},
        {"256", std::nullopt}, {"0x", std::nullopt}, {"-5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseVirtualKey(c.word), c.key) << c.word;
}

}  // namespace
