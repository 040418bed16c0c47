// The list view and its image list: items and their states, what a user's
// click, keyboard selection and label edit tell the parent, and pictures
// asked for and drawn from the image list.
#include "Platform/ui/ListView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

// The colours of Strip's cells, in order. Strip can make at most three cells.
constexpr COLORREF kColors[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};

// A bitmap of `count` cells of 16 x 12, cell i in kColors[i].
HBITMAP Strip(int count) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 16 * count, 12);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int i = 0; i < count; ++i) {
        RECT r{16 * i, 0, 16 * (i + 1), 12};
        HBRUSH brush = CreateSolidBrush(kColors[i]);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

class ListViewTest : public testing::Test {
protected:
    void SetUp() override {
        DrainQueue();
        // Records every WM_NOTIFY code and answers it. LVN_GETDISPINFOW gets image 1 for odd items
        // and 0 for even ones. A label edit is accepted only for a non-null text without a colon.
        // Every other notification gets 0.
        m_recorder.answer = [this](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
            if (message != WM_NOTIFY) return false;
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            m_codes.push_back(header->code);
            if (header->code == LVN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
                m_asked.push_back(info->item.iItem);
                info->item.iImage = info->item.iItem % 2 ? 1 : 0;
            }
            if (header->code == LVN_ENDLABELEDITW) {
                const auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
                // A cancelled edit, which has a null text, is recorded as "<cancelled>" so it can
                // be told apart from an empty label.
                const std::u16string text = info->item.pszText ? info->item.pszText : u"<cancelled>";
                m_edits.push_back(text);
                result = info->item.pszText && text.find(u':') == std::u16string::npos;
                return true;
            }
            result = 0;
            return true;
        };
        m_parent = MakeRecordedWindow(m_recorder, WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{0, 0, 320, 200});
        // The control ID 1000 is what NotifyListParent puts in `idFrom`.
        m_list = CreateWindowExW(0, u"SysListView32", u"", WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_EDITLABELS, 0, 0,
                                 300, 180, m_parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1000)), nullptr,
                                 nullptr);
        ASSERT_NE(m_list, nullptr);
        m_images = ImageList_Create(16, 12, ILC_COLOR32, 0, 3);
        // The strip is 32 wide, so it adds two pictures, 0 and 1, with 0 as the first index.
        ASSERT_EQ(ImageList_Add(m_images, Strip(2), nullptr), 0);
        SendMessageW(m_list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images));
        // Cells of 100 x 60 in a 300-wide list give three per row, so all three items sit in the
        // first row.
        SendMessageW(m_list, LVM_SETICONSPACING, 0, MAKELPARAM(100, 60));
        for (const char16_t* text : {u"IMG_0001", u"IMG_0002", u"IMG_0003"}) {
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE;
            item.iItem = 1000;  // past the end: appended
            item.pszText = const_cast<LPWSTR>(text);
            // Every item uses the callback, so each drawing asks the parent for its picture.
            item.iImage = I_IMAGECALLBACK;
            SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        // Codes recorded during setup are dropped, so each test counts only its own notifications.
        m_codes.clear();
    }
    void TearDown() override {
        DestroyWindow(m_parent);
        ImageList_Destroy(m_images);
        DrainQueue();
    }

    bool Selected(int i) { return SendMessageW(m_list, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) != 0; }
    std::vector<bool> Selection() { return {Selected(0), Selected(1), Selected(2)}; }
    size_t Count(UINT code) { return size_t(std::count(m_codes.begin(), m_codes.end(), code)); }
    std::u16string Text(int i) {
        WCHAR buffer[64] = {};
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = 64;
        // Reads at most 63 characters and a terminator into the zeroed buffer.
        SendMessageW(m_list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }

    Recorder m_recorder;
    std::vector<UINT> m_codes;
    std::vector<int> m_asked;
    std::vector<std::u16string> m_edits;
    HWND m_parent = nullptr;
    HWND m_list = nullptr;
    HIMAGELIST m_images = nullptr;
};

TEST_F(ListViewTest, AClickSelectsTheItemAloneAndTellsTheParent) {
    EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 3);
    ASSERT_TRUE(Automation::ClickListItem(m_list, 1));
    // The click takes effect once the pending messages are pumped.
    PumpPending();
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Count(NM_CLICK), 1u);
    // Ctrl adds to the selection and takes away again.
    Automation::ClickListItem(m_list, 2, true);
    PumpPending();
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, true}));
    // A second Ctrl-click on item 1 deselects it and leaves item 2 selected.
    Automation::ClickListItem(m_list, 1, true);
    PumpPending();
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true}));
    // A plain click clears the other items and selects item 0 alone.
    Automation::ClickListItem(m_list, 0);
    PumpPending();
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Count(NM_CLICK), 4u);
    // Item 3 is past the end, so the click is refused.
    EXPECT_FALSE(Automation::ClickListItem(m_list, 3));
}

TEST_F(ListViewTest, TheKeyboardChangesTheSelectionWithoutAClick) {
    Automation::SelectListItemByKeyboard(m_list, 2, true);
    PumpPending();
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Count(NM_CLICK), 0u);
    // Only item 2 changed, so exactly one LVN_ITEMCHANGED was sent.
    EXPECT_EQ(Count(LVN_ITEMCHANGED), 1u);
    // The program sets states directly too, all at once with -1.
    LVITEMW all{};
    all.state = LVIS_SELECTED;
    all.stateMask = LVIS_SELECTED;
    // WPARAM(-1) applies the state to every item, and each item that changes notifies the parent.
    SendMessageW(m_list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&all));
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, true}));
    // Searching from -1 finds the first selected item, 0.
    EXPECT_EQ(SendMessageW(m_list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 0);
    SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, TheParentAcceptsOrRefusesAnEditedLabel) {
    // Four edits go to item 0: "Beach" is accepted, "a:b" is refused for its colon, null is a
    // cancel, and "" is accepted. The last accepted text is empty, so the label ends as "".
    for (const char16_t* text : {u"Beach", u"a:b", static_cast<const char16_t*>(nullptr), u""})
        ASSERT_TRUE(Automation::EndListLabelEdit(m_list, 0, text));
    PumpPending();
    EXPECT_EQ(m_edits, (std::vector<std::u16string>{u"Beach", u"a:b", u"<cancelled>", u""}));
    EXPECT_EQ(Text(0), u"");
    Automation::EndListLabelEdit(m_list, 1, u"Sunset");
    PumpPending();
    EXPECT_EQ(Text(1), u"Sunset");
}

TEST_F(ListViewTest, PicturesAreAskedForWhenItemsAreDrawn) {
    // Before a drawing no item shows a picture.
    EXPECT_EQ(SendMessageW(m_list, LVM_GETSHOWNIMAGE, 0, 0), -1);
    HBITMAP shot = Automation::Render(m_parent);
    ASSERT_NE(shot, nullptr);
    // One render paints all three cells, each of which asks the parent once, in item order.
    EXPECT_EQ(m_asked, (std::vector<int>{0, 1, 2}));
    // What each item was drawn with, as the parent answered; none for an item the list lacks.
    for (WPARAM i = 0; i < 3; ++i) EXPECT_EQ(SendMessageW(m_list, LVM_GETSHOWNIMAGE, i, 0), i == 1 ? 1 : 0) << i;
    EXPECT_EQ(SendMessageW(m_list, LVM_GETSHOWNIMAGE, 3, 0), -1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    // Cells of 100 x 60 in a row; the 16 x 12 picture centred at the top.
    EXPECT_EQ(GetPixel(dc, 50, 10), kColors[0]);
    EXPECT_EQ(GetPixel(dc, 150, 10), kColors[1]);
    EXPECT_EQ(GetPixel(dc, 250, 10), kColors[0]);
    SelectObject(dc, old);
    DeleteObject(shot);

    // A picture replaced in the list shows at the item's next drawing.
    ImageList_SetImageCount(m_images, 3);
    HBITMAP blue = Strip(3);
    HDC strip = CreateCompatibleDC(nullptr);
    HBITMAP single = CreateCompatibleBitmap(strip, 16, 12);
    HGDIOBJ oldStrip = SelectObject(strip, blue);
    HDC cell = CreateCompatibleDC(nullptr);
    HGDIOBJ oldCell = SelectObject(cell, single);
    // Copies the third cell of the new strip, at x 32, into the 16 x 12 bitmap.
    BitBlt(cell, 0, 0, 16, 12, strip, 32, 0, SRCCOPY);
    SelectObject(cell, oldCell);
    SelectObject(strip, oldStrip);
    DeleteDC(cell);
    DeleteDC(strip);
    // Picture 1 is overwritten in place, so the count stays at 3.
    EXPECT_TRUE(ImageList_Replace(m_images, 1, single, nullptr));
    EXPECT_EQ(ImageList_GetImageCount(m_images), 3);
    m_asked.clear();
    // Invalidates item 1 only, which is the item that draws picture 1.
    SendMessageW(m_list, LVM_REDRAWITEMS, 1, 1);
    shot = Automation::Render(m_parent);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, shot);
    EXPECT_EQ(GetPixel(dc, 150, 10), kColors[2]);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    DeleteObject(single);
    DeleteObject(blue);

    // -1 clears the list. Replace on index 0 then fails the index check, because no pictures are
    // left.
    EXPECT_TRUE(ImageList_Remove(m_images, -1));
    EXPECT_EQ(ImageList_GetImageCount(m_images), 0);
    EXPECT_FALSE(ImageList_Replace(m_images, 0, nullptr, nullptr));
}

}  // namespace
