/*
 * Tests the dialog record codec. A full record must read back equal to what was written. Every
 * shorter prefix must be refused with a reason, and specific single-byte corruptions must map to
 * their specific reasons. The control limit must hold on encode and on decode, with 1024 itself
 * allowed.
 */
#include "Platform/res/DialogResource.h"

#include <gtest/gtest.h>

namespace {

// The two controls cover a titled button with no image and an untitled static with image 106. The
// five-unit caption fixes the byte offsets that BadRecordsSayWhy relies on.
DialogResource SampleDialog() {
    DialogResource d;
    d.style = 0x40000000u | 0x04u;
    d.exStyle = 0x10000;
    d.x = 0;
    d.y = 0;
    d.cx = 252;
    d.cy = 218;
    d.caption = u"Farbe";
    d.pointSize = 8;
    d.weight = 400;
    d.faceName = u"MS Shell Dlg";
    d.controls.push_back({603, 0x50010009u, 0, 14, 20, 100, 10, u"BUTTON", u"Colour", 0});
    d.controls.push_back({104, 0x50000003u, 0, 200, 40, 20, 20, u"STATIC", u"", 106});
    return d;
}

TEST(DialogResource, RoundTripKeepsEveryField) {
    const auto d = SampleDialog();
    auto bytes = EncodeDialogResource(d);
    ASSERT_TRUE(bytes);
    auto back = DecodeDialogResource(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
}

TEST(DialogResource, EveryTruncationIsRefused) {
    auto bytes = *EncodeDialogResource(SampleDialog());
    // Tries every prefix, from the empty one up to one byte short. The shortest fails on the
    // version read, and the longest lacks the last byte of the final control's image number.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        EXPECT_FALSE(DecodeDialogResource(std::span(bytes.data(), n), &error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }
}

TEST(DialogResource, BadRecordsSayWhy) {
    const auto good = *EncodeDialogResource(SampleDialog());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Copies the good record and changes one byte at the given offset.
    auto with = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    auto extra = good;
    extra.push_back(0);
    // The encoder accepts an empty window class, so this yields bytes that only the decoder's
    // class check refuses.
    DialogResource noClass = SampleDialog();
    noClass.controls[0].windowClass.clear();
    // Offsets: version 0, style 2, ex 6, rect 10, menu 18, caption 20 (2 + 10),
    // point size 32, weight 34, italic 36, reserved 37.
    const Case cases[] = {
        {"version", with(0, 2), "unknown version"},
        {"italic", with(36, 2), "bad font field"},
        {"reserved", with(37, 1), "bad font field"},
        {"trailing", extra, "bytes after"},
        {"class", *EncodeDialogResource(noClass), "no window class"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeDialogResource(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(DialogResource, ControlCountBeyondTheLimitIsRefused) {
    DialogResource d;
    // 1025 copies of a valid control must be refused by the encoder. Shrinking to exactly 1024
    // then shows the limit is inclusive on both sides.
    d.controls.resize(kMaxDialogControls + 1, {1, 0, 0, 0, 0, 1, 1, u"STATIC", u"", 0});
    EXPECT_FALSE(EncodeDialogResource(d));
    d.controls.resize(kMaxDialogControls);
    auto bytes = EncodeDialogResource(d);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(DecodeDialogResource(*bytes));
}

}  // namespace
