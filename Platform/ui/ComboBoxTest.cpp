/*
 * Drives the combo box control through its CB_* messages, the automation helpers and its
 * rendering, and checks item order, selection, item data, searches and the notifications its
 * parent hears. Each test gets a fresh parent, which records its messages, and a drop-down-list
 * combo with id 1009; both are destroyed afterwards. Program changes are checked directly through
 * SendMessageW. User actions are posted, and PumpPending must run before their effects are
 * checked.
 */
#include "Platform/ui/ComboBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

// A parent that records the combo box's notifications.
class ComboBoxTest : public testing::Test {
protected:
    void SetUp() override {
        // The queue is drained before the windows are made and after they are destroyed, so no
        // message left by another test reaches this one.
        DrainQueue();
        m_parent = MakeRecordedWindow(m_recorder, WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{0, 0, 300, 200});
        // The 120-pixel height stands for the open list; the control refits itself to one line
        // once a font is set.
        m_combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 150, 120,
                                  m_parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1009)), nullptr, nullptr);
        ASSERT_NE(m_combo, nullptr);
    }
    void TearDown() override {
        DestroyWindow(m_parent);
        DrainQueue();
    }

    LRESULT Add(const char16_t* text) { return SendMessageW(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    LRESULT Selection() { return SendMessageW(m_combo, CB_GETCURSEL, 0, 0); }
    std::u16string ItemText(WPARAM index) {
        const LRESULT length = SendMessageW(m_combo, CB_GETLBTEXTLEN, index, 0);
        // A negative length means CB_ERR, an index outside the list, which is reported by this
        // marker text.
        if (length < 0) return u"<none>";
        // The buffer has room for the terminator the combo writes, and is cut back to the text
        // afterwards.
        std::u16string text(static_cast<size_t>(length) + 1, u'\0');
        SendMessageW(m_combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        return text;
    }
    // The notification codes the parent heard from the combo box.
    std::vector<WORD> Notifications() {
        std::vector<WORD> codes;
        for (const auto& e : m_recorder.Entries())
            if (e.message == WM_COMMAND && LOWORD(e.wParam) == 1009) codes.push_back(HIWORD(e.wParam));
        return codes;
    }

    Recorder m_recorder;
    HWND m_parent = nullptr;
    HWND m_combo = nullptr;
};

// Automation reads each item at the length the combo reports, however long.
TEST_F(ComboBoxTest, AutomationReadsItemsWhole) {
    const std::u16string longItem(2000, u'5');
    Add(u"short");
    Add(longItem.c_str());
    EXPECT_EQ(Automation::ComboItems(m_combo), (std::vector<std::u16string>{u"short", longItem}));
    EXPECT_EQ(Automation::ComboItemText(m_combo, 1), longItem);
    // Index 2 is past the end and -1 is before it; both read as empty.
    EXPECT_EQ(Automation::ComboItemText(m_combo, 2), u"");
    EXPECT_EQ(Automation::ComboItemText(m_combo, -1), u"");
}

TEST_F(ComboBoxTest, ListMessagesKeepOrderSelectionAndData) {
    EXPECT_EQ(Add(u"Natural color"), 0);
    EXPECT_EQ(Add(u"Vivid color"), 1);
    EXPECT_EQ(SendMessageW(m_combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"First")), 0);
    EXPECT_EQ(SendMessageW(m_combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ItemText(0), u"First");
    EXPECT_EQ(ItemText(2), u"Vivid color");
    EXPECT_EQ(ItemText(3), u"<none>");
    // Index 7 is outside the list, so the call fails before anything would be written to the
    // buffer.
    EXPECT_EQ(SendMessageW(m_combo, CB_GETLBTEXT, 7, reinterpret_cast<LPARAM>(u"")), CB_ERR);

    EXPECT_EQ(Selection(), CB_ERR);  // nothing selected at first
    EXPECT_EQ(SendMessageW(m_combo, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(Selection(), 2);
    EXPECT_EQ(Automation::Text(m_combo), u"Vivid color");
    // An index outside the list clears the selection.
    EXPECT_EQ(SendMessageW(m_combo, CB_SETCURSEL, 9, 0), CB_ERR);
    EXPECT_EQ(Selection(), CB_ERR);
    EXPECT_EQ(Automation::Text(m_combo), u"");

    // Removing an item before the selection keeps the same item selected.
    SendMessageW(m_combo, CB_SETCURSEL, 2, 0);
    // The result is the remaining count, 2. Vivid color moves from index 2 to 1 and stays
    // selected.
    EXPECT_EQ(SendMessageW(m_combo, CB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(Selection(), 1);
    EXPECT_EQ(ItemText(1), u"Vivid color");
    // Deleting the selected item leaves Natural color alone at index 0 with nothing selected,
    // which the searches below rely on.
    EXPECT_EQ(SendMessageW(m_combo, CB_DELETESTRING, 1, 0), 1);
    EXPECT_EQ(Selection(), CB_ERR);

    EXPECT_EQ(SendMessageW(m_combo, CB_SETITEMDATA, 0, 77), CB_OKAY);
    EXPECT_EQ(SendMessageW(m_combo, CB_GETITEMDATA, 0, 0), 77);
    // A start of -1 searches from item 0. The exact search ignores case, while "Nat" matches only
    // as a prefix.
    EXPECT_EQ(SendMessageW(m_combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"natural COLOR")), 0);
    EXPECT_EQ(SendMessageW(m_combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"Nat")), 0);
    EXPECT_EQ(SendMessageW(m_combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"Nat")), CB_ERR);

    EXPECT_EQ(SendMessageW(m_combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageW(m_combo, CB_GETCOUNT, 0, 0), 0);
    // A program's changes tell the parent nothing.
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(ComboBoxTest, SortedListsPlaceTextsInOrder) {
    SetWindowLongW(m_combo, GWL_STYLE, GetWindowLongW(m_combo, GWL_STYLE) | static_cast<LONG>(CBS_SORT));
    Add(u"vivid");
    Add(u"Grey");
    // "Grey" sorted before "vivid" ignoring case, so "natural" lands between them at index 1.
    EXPECT_EQ(Add(u"natural"), 1);
    EXPECT_EQ(ItemText(0), u"Grey");
    EXPECT_EQ(ItemText(1), u"natural");
    EXPECT_EQ(ItemText(2), u"vivid");
}

TEST_F(ComboBoxTest, UserPicksAndArrowKeysNotifyOnlyOnChange) {
    Add(u"Natural color");
    Add(u"Vivid color");
    Add(u"No color correction");
    ASSERT_TRUE(Automation::SelectComboItem(m_combo, 1));
    PumpPending();
    EXPECT_EQ(Selection(), 1);
    // A pick of a new item gives all four codes in the order opening, change, confirm, close.
    EXPECT_EQ(Notifications(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

    // Picking the selected item again changes nothing.
    ASSERT_TRUE(Automation::SelectComboItem(m_combo, 1));
    PumpPending();
    // Picking the same item again adds DROPDOWN, SELENDOK and CLOSEUP but no SELCHANGE, so 4 + 3 =
    // 7 codes, with SELENDOK at index 5.
    EXPECT_EQ(Notifications().size(), 7u);
    EXPECT_EQ(Notifications()[5], CBN_SELENDOK);

    struct Key {
        WORD key;
        LRESULT selected;
        bool notified;
    };
    // Starting from item 1: Down goes to 2, then stays at 2 silently. Home goes to 0, Up at 0
    // stays silently, and End goes to the last item, 2.
    const Key keys[] = {{VK_DOWN, 2, true}, {VK_DOWN, 2, false}, {VK_HOME, 0, true}, {VK_UP, 0, false}, {VK_END, 2, true}};
    for (const auto& k : keys) {
        const size_t before = Notifications().size();
        Automation::PressKey(m_combo, k.key);
        PumpPending();
        EXPECT_EQ(Selection(), k.selected) << k.key;
        EXPECT_EQ(Notifications().size() - before, k.notified ? 1u : 0u) << k.key;
    }
    // Beyond the list, or disabled, a pick is refused.
    EXPECT_FALSE(Automation::SelectComboItem(m_combo, 3));
    EnableWindow(m_combo, FALSE);
    EXPECT_FALSE(Automation::SelectComboItem(m_combo, 0));
    // A pick sent directly to the disabled control is also refused, and the selection stays at 2.
    EXPECT_EQ(SendMessageW(m_combo, CB_USERPICK, 0, 0), FALSE);
    EXPECT_EQ(Selection(), 2);
}

TEST_F(ComboBoxTest, ClosedItIsOneLineHighAndShowsTheSelection) {
    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
    // FALSE asks for no repaint, but the height is still refit.
    SendMessageW(m_combo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    RECT r{};
    GetWindowRect(m_combo, &r);
    EXPECT_LT(r.bottom - r.top, 40);  // not the list's 120 pixels
    EXPECT_EQ(r.right - r.left, 150);

    Add(u"Vivid color");
    SendMessageW(m_combo, CB_SETCURSEL, 0, 0);
    HBITMAP shot = Automation::Render(m_parent);
    ASSERT_NE(shot, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    // Dark text pixels inside the box, left of the drop-down button.
    int dark = 0;
    // Scans the parent's client coordinates inside the combo box, from just within its left edge
    // to 20 pixels short of its right end, clear of the drop-down button.
    for (int x = 12; x < 10 + 150 - 20; ++x)
        for (int y = 12; y < 10 + (r.bottom - r.top) - 2; ++y)
            if (GetPixel(dc, x, y) == RGB(0, 0, 0)) ++dark;
    EXPECT_GT(dark, 10);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    // The default font is restored before the font is deleted, so the control never holds a
    // deleted handle.
    SendMessageW(m_combo, WM_SETFONT, 0, FALSE);
    DeleteObject(font);
}

}  // namespace
