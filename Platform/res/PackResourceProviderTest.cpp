/*
 * Tests the pack-backed window-layer resources end to end. Each test writes a pack holding dialog
 * 600 and bitmap 10004 into a scoped test machine and opens it. The tests then check that opening
 * installs the provider and that the record becomes a template. They also build a dialog that
 * shows the bitmap, confirm the bitmap outlives the pack, and turn a loaded dialog handle back
 * into its template.
 */
#include "Platform/res/PackResourceProvider.h"

#include <gtest/gtest.h>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/res/ResTestSupport.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/res/Resources.h"
#include "Platform/ui/WinUser.h"

namespace {

// WriteMachineFile maps this Windows path into the scoped machine root before writing.
constexpr const char16_t* kPack = u"C:\\Program Files\\Varnel\\Test\\QRNR_Enu.DLL";

// The static's image number 10004 matches the bitmap SetUp adds. The group box's 32-bit id
// 0xFFFFFFFF checks the conversion to a 16-bit control id.
DialogResource Page() {
    DialogResource d;
    d.style = WS_POPUP | DS_SETFONT;
    d.cx = 252;
    d.cy = 218;
    d.caption = u"Color";
    d.pointSize = 8;
    d.weight = 400;
    d.faceName = u"MS Shell Dlg";
    d.controls.push_back({603, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 16, 20, 130, 10, u"BUTTON", u"Color", 0});
    d.controls.push_back({1017, WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 173, 20, 64, 79, u"STATIC", u"", 10004});
    d.controls.push_back({0xFFFFFFFFu, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 7, 7, 150, 44, u"BUTTON", u"Output", 0});
    return d;
}

class PackProvider : public ::testing::Test {
protected:
    // m_root is a member, so it is constructed before SetUp runs. The pack file therefore lands in
    // the test machine.
    void SetUp() override {
        ResourcePackWriter w;
        w.AddDialog(600, Page());
        w.AddBitmap(10004, SolidDib(9, 7, 24, 0x4080C0));
        WriteMachineFile(kPack, *w.Build());
        // LoadResourcePack calls UsePackResources itself. That is why the first test expects a
        // provider without installing one.
        m_pack = LoadResourcePack(kPack);
        ASSERT_NE(m_pack, nullptr);
    }
    // Tests that free the pack early set m_pack to null. FreeResourcePack then finds no such
    // handle and returns FALSE instead of dropping a reference twice.
    void TearDown() override { FreeResourcePack(m_pack); }
    ScopedMachineRoot m_root;
    HMODULE m_pack = nullptr;
};

TEST_F(PackProvider, OpeningAPackMakesItTheWindowLayersResources) {
    EXPECT_NE(GetUiResourceProvider(), nullptr);
    auto dialog = GetUiResourceProvider()->FindDialogTemplate(m_pack, MAKEINTRESOURCEW(600));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->caption, u"Color");
    EXPECT_EQ(dialog->typeface, u"MS Shell Dlg");
    ASSERT_EQ(dialog->items.size(), 3u);
    EXPECT_EQ(dialog->items[0].id, 603);
    EXPECT_EQ(dialog->items[1].textResource, 10004);
    // The group box's 0xFFFFFFFF arrives as 0xFFFF after the conversion to WORD.
    EXPECT_EQ(dialog->items[2].id, 0xFFFF);
    // 601 is not in the pack, so no template is returned.
    EXPECT_EQ(GetUiResourceProvider()->FindDialogTemplate(m_pack, MAKEINTRESOURCEW(601)), nullptr);
}

TEST_F(PackProvider, DialogsAreBuiltFromPackTemplatesWithTheirPictures) {
    // The window layer finds template 600 through the provider. The static 1017 must then hold the
    // bitmap named by its image number.
    HWND page = CreateDialogParamW(m_pack, MAKEINTRESOURCEW(600), nullptr, nullptr, 0);
    ASSERT_NE(page, nullptr);
    HWND colour = GetDlgItem(page, 603);
    ASSERT_NE(colour, nullptr);
    WCHAR text[16];
    GetWindowTextW(colour, text, 16);
    EXPECT_EQ(std::u16string(text), u"Color");
    HWND preview = GetDlgItem(page, 1017);
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(SendMessageW(preview, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    DestroyWindow(page);
}

TEST_F(PackProvider, BitmapsOutliveThePack) {
    // Opening the same file again reuses m_pack's handle and raises its reference count to 2. Both
    // frees below are needed before the handle closes.
    HMODULE h = LoadResourcePack(kPack);
    HBITMAP bitmap = LoadBitmapW(h, MAKEINTRESOURCEW(10004));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(LoadBitmapW(h, MAKEINTRESOURCEW(999)), nullptr);
    FreeResourcePack(h);
    FreeResourcePack(m_pack);
    m_pack = nullptr;
    BITMAP info{};
    // The size comes from SolidDib(9, 7, ...) in SetUp.
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 9);
    EXPECT_EQ(info.bmHeight, 7);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // SolidDib split 0x4080C0 into red 0x40, green 0x80 and blue 0xC0. Reading a corner pixel back
    // tests both the pixel bytes and their channel order.
    EXPECT_EQ(GetPixel(dc, 8, 6), RGB(0x40, 0x80, 0xC0));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(PackProvider, ATemplateHandleGivesItsTemplate) {
    HRSRC resource = FindResourceW(m_pack, MAKEINTRESOURCEW(600), RT_DIALOG);
    // The returned handle is the entry's data pointer, which is what DialogTemplateFromResource
    // looks up.
    HGLOBAL handle = LoadResource(m_pack, resource);
    auto dialog = DialogTemplateFromResource(handle);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->cx, 252);
    // Still there after the pack's handle is gone.
    FreeResourcePack(m_pack);
    m_pack = nullptr;
    EXPECT_TRUE(DialogTemplateFromResource(handle));
    // A pointer into the middle of a resource, or elsewhere, is not a template.
    EXPECT_FALSE(DialogTemplateFromResource(static_cast<uint8_t*>(handle) + 2));
    int local = 0;
    EXPECT_FALSE(DialogTemplateFromResource(&local));
    EXPECT_FALSE(DialogTemplateFromResource(nullptr));
}

}  // namespace
