/*
 * Tests BannerDialog by creating real dialogs from registered resources, rendering them to a
 * bitmap and probing pixels. Each test runs under a scoped machine root: SetUp gives the
 * application white dialog colours and sets the user locale to English, then writes an English
 * language pack with two strings into the install folder. UseOwnResources registers a program pack
 * holding plain dialog 200 and, when given, a one-colour logo. From that logo the tests measure
 * where the band and logo land. Other tests check the control colours and the text helpers,
 * including missing strings and a missing pack.
 */
#include "Common/Headers/BannerDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "Common/Headers/InstallPaths.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/res/Resources.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/Automation.h"

// The test print program's own resources (dialogs 102, 129, 130 and the
// logo), compiled into this test from data/lang/programs/QRNTPA.
bool RegisterTestPrintResources();

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLogoNavy = RGB(0, 60, 130);

// A picture of a rendered window, for probes.
class Picture {
public:
    // Owns the rendered bitmap and a memory DC. The constructor selects the bitmap into the DC so
    // GetPixel reads from it, and the destructor puts the old object back before deleting the DC
    // and the bitmap.
    explicit Picture(HWND window) : m_bitmap(Automation::Render(window)), m_dc(CreateCompatibleDC(nullptr)) {
        m_old = SelectObject(m_dc, m_bitmap);
        BITMAP info{};
        GetObjectW(m_bitmap, sizeof info, &info);
        m_width = info.bmWidth;
        m_height = info.bmHeight;
    }
    ~Picture() {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The smallest rectangle holding every pixel of `color` (right and bottom inclusive).
    std::optional<RECT> InkBox(COLORREF color) const {
        std::optional<RECT> box;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) == color) {
                    // The first matching pixel starts the box, and every later match can only
                    // widen it.
                    if (!box) box = RECT{x, y, x, y};
                    box->left = std::min<LONG>(box->left, x);
                    box->top = std::min<LONG>(box->top, y);
                    box->right = std::max<LONG>(box->right, x);
                    box->bottom = std::max<LONG>(box->bottom, y);
                }
        return box;
    }
    HBITMAP bitmap() const { return m_bitmap; }

private:
    HBITMAP m_bitmap;
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// A test logo: one colour, so where it lands can be measured.
std::vector<uint8_t> SolidDib(int width, int height, COLORREF color) {
    // Each row of a 24-bit DIB is padded to a multiple of 4 bytes. A width of 5 needs 15 bytes and
    // takes 16; a width of 60 needs exactly 180.
    const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
    // A 40-byte BITMAPINFOHEADER comes first, then the pixel rows; the zero fill leaves
    // compression at BI_RGB.
    std::vector<uint8_t> dib(40 + row * height, 0);
    dib[0] = 40;
    // Only the low byte of each size is written, so this helper serves widths and heights below
    // 256.
    dib[4] = static_cast<uint8_t>(width);
    dib[8] = static_cast<uint8_t>(height);
    dib[12] = 1;
    // One plane, 24 bits per pixel.
    dib[14] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = dib.data() + 40 + y * row + 3 * size_t(x);
            // DIB pixels are stored blue, green, red.
            p[0] = GetBValue(color);
            p[1] = GetGValue(color);
            p[2] = GetRValue(color);
        }
    return dib;
}

// A plain popup dialog of the given template number with one text control.
DialogResource PlainDialog() {
    DialogResource d;
    d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT;
    d.cx = 200;
    d.cy = 100;
    d.pointSize = 8;
    d.weight = 400;
    d.faceName = u"MS Sans Serif";
    d.caption = u"template";
    // Control 1001 is the one the colour and text tests address.
    d.controls.push_back({1001, WS_CHILD | WS_VISIBLE, 0, 120, 70, 60, 10, u"STATIC", u"label", 0});
    return d;
}

class BannerDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // White background with black text; the colour test expects exactly these from the
        // dialog's OnCtlColor.
        m_app.SetDialogBkColor(kWhite, RGB(0, 0, 0));
        // 0x0409 is English (United States), the locale whose pack SetUp writes below.
        SetUserDefaultLCID(0x0409);
        // An English pack for the text helpers.
        ResourcePackWriter w;
        w.AddString(796, u"Congratulations!");
        w.AddString(800, u"Varnel Photo Printer 770");
        // The installed file's Windows path is mapped into the scoped machine root, so the pack
        // lands where the string loader looks.
        auto host = *MapWindowsPath(InstalledFilePath(u"QRNR_Enu.DLL"));
        std::filesystem::create_directories(host.parent_path());
        const auto bytes = *w.Build();
        std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override {
        // Resetting the locale and unregistering the program resources keeps one test's pack and
        // dialog from reaching the next.
        SetUserDefaultLCID(0);
        UnregisterModuleResources(nullptr);
    }
    static void UseOwnResources(std::optional<std::vector<uint8_t>> logo) {
        ResourcePackWriter w;
        w.AddDialog(200, PlainDialog());
        // The bitmap is added only when a logo is given, so a test can exercise the case where the
        // logo resource is missing.
        if (logo) w.AddBitmap(BannerDialog::kLogoBitmap, *logo);
        ASSERT_TRUE(RegisterProgramResources(*w.Build()));
    }

    ScopedMachineRoot m_root;
    CWinApp m_app;
};

TEST_F(BannerDialogTest, TheTestPrintDialogShowsBandAndLogo) {
    // Registers the real test print program's dialogs and logo in place of a built pack.
    ASSERT_TRUE(RegisterTestPrintResources());
    BannerDialog dialog(102, nullptr, 1);
    ASSERT_TRUE(dialog.Create(102));
    Picture picture(dialog.GetSafeHwnd());
    ASSERT_GT(picture.Height(), 60);
    // The band: the left 48 pixels from top to bottom.
    for (int y : {0, 5, picture.Height() / 2, picture.Height() - 1}) {
        EXPECT_EQ(picture.At(0, y), BannerDialog::kBandColor) << y;
        // Column 47 is the band's last. It is probed at row 5, above the logo, and otherwise near
        // the bottom, so the logo over the band does not hide it.
        EXPECT_EQ(picture.At(47, y == 5 ? 5 : picture.Height() - 1 - y % 7), BannerDialog::kBandColor) << y;
    }
    // White to the right of it where neither logo nor control is.
    EXPECT_EQ(picture.At(48, picture.Height() - 1), kWhite);
    EXPECT_EQ(picture.At(60, 5), kWhite);
    EXPECT_EQ(picture.At(60, 80), kWhite);
    // The program's logo (60 x 60) centred on x = 50 from y = 12: 20..79, 12..71.
    auto logo = picture.InkBox(kLogoNavy);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->left, 20);
    EXPECT_EQ(logo->top, 12);
    EXPECT_EQ(logo->right, 79);
    EXPECT_EQ(logo->bottom, 71);
    // The rendered dialog is saved as a PNG in the test output folder; bytes 1 to 3 of any PNG
    // file read "PNG".
    const auto png = std::filesystem::path(QRN_TEST_OUTPUT_DIR) / "BannerDialog-102.png";
    ASSERT_TRUE(SaveBitmapToPng(picture.bitmap(), png));
    std::ifstream in(png, std::ios::binary);
    char signature[4] = {};
    in.read(signature, 4);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    dialog.DestroyWindow();
}

TEST_F(BannerDialogTest, ALogoSixtyPixelsWideSpansTwentyToSeventyNine) {
    // A solid red 60 x 20 logo: left 50 - 30 = 20, right 20 + 59 = 79, top 12, bottom 12 + 19 =
    // 31.
    UseOwnResources(SolidDib(60, 20, RGB(255, 0, 0)));
    BannerDialog dialog(200, nullptr, 1);
    ASSERT_TRUE(dialog.Create(200));
    Picture picture(dialog.GetSafeHwnd());
    auto logo = picture.InkBox(RGB(255, 0, 0));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->left, 20);
    EXPECT_EQ(logo->right, 79);
    EXPECT_EQ(logo->top, 12);
    EXPECT_EQ(logo->bottom, 31);
    // The logo covers the band's right edge; below it the band is back.
    EXPECT_EQ(picture.At(47, 20), RGB(255, 0, 0));
    EXPECT_EQ(picture.At(47, 40), BannerDialog::kBandColor);
    dialog.DestroyWindow();
}

TEST_F(BannerDialogTest, WithoutTheFlagOrTheBitmapOnlyWhiteAndBlue) {
    struct Case {
        int flag;
        bool haveLogo;
    };
    // Flag 0 with a logo present, and flag 1 with none registered: in both cases the picture holds
    // no red and a full-height band at columns 0..47.
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        UseOwnResources(c.haveLogo ? std::optional(SolidDib(60, 20, RGB(255, 0, 0))) : std::nullopt);
        BannerDialog dialog(200, nullptr, c.flag);
        ASSERT_TRUE(dialog.Create(200));
        Picture picture(dialog.GetSafeHwnd());
        EXPECT_FALSE(picture.InkBox(RGB(255, 0, 0))) << c.flag;
        auto band = picture.InkBox(BannerDialog::kBandColor);
        ASSERT_TRUE(band);
        EXPECT_EQ(band->left, 0);
        EXPECT_EQ(band->top, 0);
        EXPECT_EQ(band->right, 47);
        EXPECT_EQ(band->bottom, picture.Height() - 1);
        EXPECT_EQ(picture.At(48, 20), kWhite);
        EXPECT_EQ(picture.At(picture.Width() - 1, 0), kWhite);
        dialog.DestroyWindow();
    }
}

TEST_F(BannerDialogTest, ControlsGetTheApplicationsDialogColours) {
    UseOwnResources(std::nullopt);
    BannerDialog dialog(200, nullptr, 0);
    ASSERT_TRUE(dialog.Create(200));
    HWND label = ::GetDlgItem(dialog.GetSafeHwnd(), 1001);
    HDC dc = ::GetDC(label);
    const auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageW(dialog.GetSafeHwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
    EXPECT_EQ(brush, m_app.m_hDlgBkBrush);
    EXPECT_EQ(::GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(::GetBkColor(dc), kWhite);
    ::ReleaseDC(label, dc);
    dialog.DestroyWindow();
}

TEST_F(BannerDialogTest, TextHelpersSetLanguageStrings) {
    UseOwnResources(std::nullopt);
    BannerDialog dialog(200, nullptr, 0);
    ASSERT_TRUE(dialog.Create(200));
    HWND hwnd = dialog.GetSafeHwnd();
    // String 796 comes from the English pack written in SetUp.
    dialog.SetControlText(1001, 796);
    EXPECT_EQ(Automation::ControlText(hwnd, 1001), u"Congratulations!");
    SetWindowTextFromResource(&dialog, 800);
    EXPECT_EQ(Automation::Text(hwnd), u"Varnel Photo Printer 770");
    // A control the dialog lacks, or no window: nothing changes.
    dialog.SetControlText(4242, 796);
    SetControlTextFromResource(nullptr, 1001, 800);
    SetWindowTextFromResource(nullptr, 796);
    EXPECT_EQ(Automation::ControlText(hwnd, 1001), u"Congratulations!");
    EXPECT_EQ(Automation::Text(hwnd), u"Varnel Photo Printer 770");
    // A missing string empties the control; so does a missing pack.
    SetControlTextFromResource(&dialog, 1001, 797);
    EXPECT_EQ(Automation::ControlText(hwnd, 1001), u"");
    // 0x0407 is German; no pack exists for it, so the text goes empty, which shows the pack is
    // chosen again for each text.
    SetUserDefaultLCID(0x0407);  // no German pack installed
    SetWindowTextFromResource(&dialog, 800);
    EXPECT_EQ(Automation::Text(hwnd), u"");
    dialog.DestroyWindow();
}

}  // namespace
