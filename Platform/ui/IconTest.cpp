// Icons: loading from resources, sizes, sharing, and blending onto a DC.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/GdiTestSupport.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/ImageApi.h"
#include "Platform/ui/ResourceTable.h"
#include "Platform/ui/WinUser.h"

namespace {

// Only a key for the resource table and the shared-icon cache.
const HINSTANCE kModule = reinterpret_cast<HINSTANCE>(0x400000);

// A bottom-up 32-bit DIB, `width` x `height`: the left half opaque red, the
// right half transparent, and the top row half-transparent black.
std::vector<uint8_t> HalfRedIcon(int width, int height) {
    // Rows are emitted from the bottom row up because the DIB is bottom-up, so the top row (y ==
    // 0) comes last. Pixels are B, G, R, A bytes.
    std::vector<uint8_t> rows;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            // The top row overrides both halves. Below it, {0,0,255,255} is opaque red and
            // {255,255,255,0} is transparent white.
            if (y == 0) rows.insert(rows.end(), {0, 0, 0, 0x80});
            else if (x < width / 2) rows.insert(rows.end(), {0, 0, 255, 255});
            else rows.insert(rows.end(), {255, 255, 255, 0});
        }
    return MakePackedDib(width, height, 32, {}, rows);
}

class Icons : public testing::Test {
protected:
    void SetUp() override {
        // 106 already has the size the tests expect for system icons (32 x 32). 107 is 16 x 8, so
        // loading it exercises scaling.
        m_resources.AddIcon(kModule, 106, HalfRedIcon(32, 32));
        m_resources.AddIcon(kModule, 107, HalfRedIcon(16, 8));
        // TearDown clears the provider so later tests do not see these resources.
        SetUiResourceProvider(&m_resources);
    }
    void TearDown() override { SetUiResourceProvider(nullptr); }
    ResourceTable m_resources;
};

TEST_F(Icons, DrawingBlendsTheIconOverTheDc) {
    HICON icon = CreateIconFromDib(HalfRedIcon(4, 4));
    ASSERT_NE(icon, nullptr);
    struct Case {
        const char* name;
        UINT flags;
        COLORREF left, right, top;  // (0, 1), (3, 1), (0, 0) over a green canvas
    };
    const COLORREF green = RGB(0, 255, 0);
    // The top row is alpha 0x80 black over green, so green drops to 255 * (255 - 128) / 255, which
    // is 127.
    const Case cases[] = {
        {"normal", DI_NORMAL, RGB(255, 0, 0), green, RGB(0, 127, 0)},
        {"image: colours opaque", DI_IMAGE, RGB(255, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)},
        {"mask: opaque parts black", DI_MASK, RGB(0, 0, 0), green, RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestCanvas canvas(8, 8);
        HBRUSH brush = CreateSolidBrush(green);
        RECT all{0, 0, 8, 8};
        FillRect(canvas.dc(), &all, brush);
        DeleteObject(brush);
        ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, c.flags));
        EXPECT_EQ(canvas.At(0, 1), c.left);
        EXPECT_EQ(canvas.At(3, 1), c.right);
        EXPECT_EQ(canvas.At(0, 0), c.top);
        // The icon is 4 pixels wide, so x = 4 lies outside it.
        EXPECT_EQ(canvas.At(4, 1), green);  // beyond the icon's own size
    }

    // A size of its own scales it; a flicker-free brush fills the box first.
    TestCanvas canvas(16, 16);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // 4 x 4 scaled to 8 x 8 at (2, 2): each source pixel covers 2 x 2. Red columns 0-1 land on x
    // 2..5, and transparent columns 2-3 show the blue fill on x 6..9.
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 2, 2, icon, 8, 8, 0, blue, DI_NORMAL));
    DeleteObject(blue);
    // Row 5 maps to source row (5 - 2) / 2 = 1, below the half-black top row.
    EXPECT_EQ(canvas.At(2, 5), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(6, 5), RGB(0, 0, 255));
    // x = 10 is past the box, so the canvas's untouched colour shows there.
    EXPECT_EQ(canvas.At(10, 5), RGB(255, 255, 255));

    // DrawIcon draws at the system icon size.
    TestCanvas big(40, 40);
    // At 32 x 32 the icon is scaled 8 times. Red columns 0-1 become x 0..16, and rows 1-3 become y
    // 8..32, since the top row's 8 pixels are half black.
    ASSERT_TRUE(DrawIcon(big.dc(), 0, 0, icon));
    const auto red = big.InkBox(RGB(255, 0, 0));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->left, 0);
    EXPECT_EQ(red->top, 8);
    EXPECT_EQ(red->right, 16);
    EXPECT_EQ(red->bottom, 32);

    // A created icon is the caller's own, so DestroyIcon removes it. Both later calls then fail
    // with ERROR_INVALID_CURSOR_HANDLE.
    EXPECT_TRUE(DestroyIcon(icon));
    // Clearing the error first shows that the failing call itself set it.
    SetLastError(0);
    EXPECT_FALSE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
}

TEST_F(Icons, BadIconsAndCallsAreRefused) {
    SetLastError(0);
    const std::vector<uint8_t> junk = {1, 2, 3};
    EXPECT_EQ(CreateIconFromDib(junk), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    HICON icon = CreateIconFromDib(HalfRedIcon(2, 2));
    TestCanvas canvas(4, 4);
    // Flags of zero carry neither DI_MASK nor DI_IMAGE.
    EXPECT_FALSE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(DrawIconEx(canvas.dc(), 0, 0, icon, -2, 2, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(CopyIconScaled(icon, 0, 4), nullptr);
    // A cursor handle is not an icon of this table.
    EXPECT_FALSE(GetIconSize(reinterpret_cast<HICON>(&canvas), nullptr));
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST_F(Icons, LoadedIconsAreSharedAndImagesAreTheCallersOwn) {
    HICON shared = LoadIconW(kModule, MAKEINTRESOURCEW(106));
    ASSERT_NE(shared, nullptr);
    // The second load of the same number answers the cached handle.
    EXPECT_EQ(LoadIconW(kModule, MAKEINTRESOURCEW(106)), shared);
    EXPECT_TRUE(DestroyIcon(shared));  // a shared icon outlives DestroyIcon
    SIZE size{};
    ASSERT_TRUE(GetIconSize(shared, &size));
    EXPECT_EQ(size.cx, 32);
    // A smaller resource is loaded at the system size.
    ASSERT_TRUE(GetIconSize(LoadIconW(kModule, MAKEINTRESOURCEW(107)), &size));
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 32);
    SetLastError(0);
    // Resource 108 was never added to the table.
    EXPECT_EQ(LoadIconW(kModule, MAKEINTRESOURCEW(108)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);

    struct Case {
        int width, height;
        UINT flags;
        SIZE expected;
    };
    // The cases cover the resource's own size, the system size with LR_DEFAULTSIZE, and an
    // explicit size.
    const Case cases[] = {
        {0, 0, 0, {16, 8}},
        {0, 0, LR_DEFAULTSIZE, {32, 32}},
        {24, 12, 0, {24, 12}},
    };
    for (const auto& c : cases) {
        auto icon = static_cast<HICON>(LoadImageW(kModule, MAKEINTRESOURCEW(107), IMAGE_ICON, c.width, c.height, c.flags));
        ASSERT_NE(icon, nullptr);
        ASSERT_TRUE(GetIconSize(icon, &size));
        EXPECT_EQ(size.cx, c.expected.cx);
        EXPECT_EQ(size.cy, c.expected.cy);
        // Without LR_SHARED each load is a fresh copy, distinct from the shared handle.
        EXPECT_NE(icon, LoadIconW(kModule, MAKEINTRESOURCEW(107)));
        EXPECT_TRUE(DestroyIcon(icon));
        // Once destroyed, the copy's handle no longer resolves.
        EXPECT_FALSE(GetIconSize(icon, &size));  // the caller's own: gone
    }
    // LR_SHARED at the system size answers the same handle LoadIconW gave.
    EXPECT_EQ(LoadImageW(kModule, MAKEINTRESOURCEW(106), IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE), shared);
}

}  // namespace
