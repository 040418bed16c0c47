// The desktop's window records on the wire: what is written reads back the
// same, and what a peer could send that is not a record is refused.
#include "Platform/ui/DesktopProtocol.h"

#include <gtest/gtest.h>

namespace {

// The sample exercises edge values: negative coordinates, a non-ASCII title, a control whose
// parent is another control, an empty text and an empty item.
WindowRecord SampleWindow() {
    WindowRecord w;
    w.handle = 0x0000'1234'0002'0000;
    w.owner = 0x0000'1234'0002'0002;
    w.className = u"#32770";
    w.title = u"Print \u00e9";
    w.shown = true;
    w.rect = RECT{-4, -30, 300, 200};  // off the screen's corner
    w.client = RECT{-1, -8, 297, 197};
    w.activated = 9;
    // Id -1 checks that signed fields survive the u32 round trip. `enabled` false checks that a
    // false flag is kept.
    w.controls.push_back(ControlRecord{0x1234'0002'0004, 0, -1, u"Static", u"", true, false, {1, 2, 3, 4}, -1, {}, {}});
    w.controls.push_back(
        ControlRecord{0x1234'0002'0006, 0x1234'0002'0004, 1002, u"ComboBox", u"Red", true, true, {}, 0, {u"Red", u""}, {0}});
    return w;
}

TEST(DesktopProtocol, RecordsReadBackAsTheyWereWritten) {
    // The second, default-constructed window checks that an empty record, with empty strings and
    // no controls, decodes too.
    const PublishedWindows published{u"Picferry.exe", {SampleWindow(), WindowRecord{}}};
    PublishedWindows back;
    ASSERT_TRUE(DecodePayload(EncodePayload(published), back));
    EXPECT_EQ(back.program, published.program);
    ASSERT_EQ(back.windows.size(), 2u);
    const WindowRecord& w = back.windows[0];
    EXPECT_EQ(w.handle, published.windows[0].handle);
    EXPECT_EQ(w.title, published.windows[0].title);
    EXPECT_EQ(w.rect.left, -4);
    EXPECT_EQ(w.client.top, -8);
    EXPECT_EQ(w.activated, 9u);
    ASSERT_EQ(w.controls.size(), 2u);
    EXPECT_EQ(w.controls[0].id, -1);
    EXPECT_FALSE(w.controls[0].enabled);
    EXPECT_EQ(w.controls[1].parent, w.controls[0].handle);
    EXPECT_EQ(w.controls[1].items, (std::vector<std::u16string>{u"Red", u""}));
    EXPECT_EQ(w.controls[1].selected, std::vector<int32_t>{0});

    WindowAction action;
    action.serial = 5;
    action.kind = WindowActionKind::eKeys;
    // The text is set even though eKeys uses only the keys. Every field is encoded whatever the
    // kind, so it must read back as well.
    action.keys = {{0x7A, false}, {0x7A, true}};
    action.text = u"typed";
    WindowAction actionBack;
    ASSERT_TRUE(DecodePayload(EncodePayload(action), actionBack));
    EXPECT_EQ(actionBack.kind, WindowActionKind::eKeys);
    ASSERT_EQ(actionBack.keys.size(), 2u);
    EXPECT_TRUE(actionBack.keys[1].up);
    EXPECT_EQ(actionBack.text, u"typed");
}

// Builds a raw payload from 32-bit words written the way the writer writes them, for inputs no
// real record would produce.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
    IpcWriter w;
    for (uint32_t word : words) w.U32(word);
    return w.Take();
}

TEST(DesktopProtocol, WhatIsNotARecordIsRefused) {
    std::vector<uint8_t> badKind = EncodePayload(WindowAction{});
    // The serial is a u64, so the kind byte sits at offset 8.
    badKind[8] = kLastWindowActionKind + 1;  // the kind follows the serial
    std::vector<uint8_t> badBool = EncodePayload(SampleWindow());
    // The window's shown flag follows its handle, owner, class and title.
    const size_t shownAt = 8 + 8 + 4 + 2 * 6 + 4 + 2 * 7;
    ASSERT_EQ(badBool[shownAt], 1);
    badBool[shownAt] = 2;
    // One extra byte after an otherwise whole record must make DecodePayload refuse it.
    std::vector<uint8_t> trailing = EncodePayload(OpenedAddressRecord{1, u"https://example.com/"});
    trailing.push_back(0);
    std::vector<uint8_t> cut = EncodePayload(WindowListing{3, {ListedWindow{7, u"a.exe", true, SampleWindow()}}});
    // Dropping the last byte cuts off the end of the sample window's final list.
    cut.pop_back();

    WindowAction action;
    WindowRecord window;
    OpenedAddressRecord address;
    WindowListing listing;
    WindowPicture picture;
    // Each decode runs when the array is built, and the name is printed beside any that
    // unexpectedly succeeds. {2,2,1,2,3} has 3 of 4 pixels. {1,1,1,2} has one pixel too many.
    // {1401,0} is refused for width even though it holds no pixels. {0,0,1000} is generation 0
    // followed by a list count of 1000 with nothing after it.
    const struct {
        const char* what;
        bool decoded;
    } cases[] = {
        {"an action of no kind", DecodePayload(badKind, action)},
        {"a flag that is neither 0 nor 1", DecodePayload(badBool, window)},
        {"a record with bytes after it", DecodePayload(trailing, address)},
        {"a listing cut short", DecodePayload(cut, listing)},
        {"a picture with a pixel missing", DecodePayload(Bytes({2, 2, 1, 2, 3}), picture)},
        {"a picture with a pixel too many", DecodePayload(Bytes({1, 1, 1, 2}), picture)},
        {"a picture wider than a message holds", DecodePayload(Bytes({kMaxPictureSide + 1, 0}), picture)},
        {"a list that claims more records than follow", DecodePayload(Bytes({0, 0, 1000}), listing)},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.decoded) << c.what;
    // A 2 × 1 picture with exactly two pixels is accepted, which shows the refusals above are
    // about size, not about pixel values.
    EXPECT_TRUE(DecodePayload(Bytes({2, 1, 0xFF0000FF, 0xFFFFFFFF}), picture));
    EXPECT_EQ(picture.argb, (std::vector<uint32_t>{0xFF0000FF, 0xFFFFFFFF}));
}

}  // namespace
