/*
 * Tests the resource pack round trip. SamplePack writes strings, a bitmap, an icon, a dialog and
 * raw bytes with ResourcePackWriter, and ResourcePack::Parse must read them back by type and
 * number. Put32 and Put16 patch little-endian fields into built bytes, so each format rule can be
 * broken on its own; every refused parse must name its reason in the error text. Further tests
 * cover each truncated prefix, the writer's replace and remove rules, and how PackedDibFromBmp
 * strips a BMP file header.
 */
#include "Platform/res/ResourcePack.h"

#include <gtest/gtest.h>

#include "Platform/res/ResTestSupport.h"
#include "Platform/res/ResourcePackFormat.h"
#include "Platform/res/ResourcePackWriter.h"

namespace {

using namespace respack;

// The string numbers span several blocks of the writer's numbering (number / 16 + 1): 0 and 15
// share block 1, 16 opens block 2, 503 lands in block 32 and 65535 in block 4096, the last one.
std::vector<uint8_t> SamplePack() {
    ResourcePackWriter w;
    w.AddString(0, u"zero");
    w.AddString(15, u"fifteen");
    w.AddString(16, u"sixteen");
    w.AddString(503, u"Unit code: %s");
    w.AddString(65535, u"last");
    w.AddBitmap(104, SolidDib(4, 3, 8, 0x0073C6));
    w.AddIcon(106, SolidDib(2, 2, 32, 0xFFCC00));
    DialogResource d;
    d.cx = 100;
    d.cy = 50;
    d.controls.push_back({603, 0, 0, 1, 2, 3, 4, u"BUTTON", u"Colour", 0});
    w.AddDialog(600, d);
    const uint8_t raw[] = {1, 2, 3};
    w.AddRaw(kTypeRcData, 7, raw);
    return *w.Build();
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(ResourcePack, WrittenPackReadsBack) {
    auto parsed = ResourcePack::Parse(SamplePack());
    ASSERT_TRUE(parsed.pack) << parsed.error;
    const auto& pack = *parsed.pack;
    struct Case {
        uint32_t number;
        std::optional<std::u16string> text;
    };
    // Numbers 1 and 17 are empty slots inside blocks that exist, and 65536 lies past every 16-bit
    // string number, so all three must come back missing.
    const Case strings[] = {{0, u"zero"},   {1, std::nullopt},  {15, u"fifteen"},         {16, u"sixteen"},
                            {17, std::nullopt}, {503, u"Unit code: %s"}, {65535, u"last"}, {65536, std::nullopt}};
    for (const auto& c : strings) {
        auto got = pack.String(c.number);
        // The found view is copied into an owned string so it can be compared with the expected
        // optional.
        EXPECT_EQ(got ? std::optional<std::u16string>(std::u16string(*got)) : std::nullopt, c.text) << c.number;
    }
    const auto* bitmap = pack.Find(kTypeBitmap, 104);
    ASSERT_NE(bitmap, nullptr);
    // A 40-byte info header, a 256-entry colour table of 4-byte entries, and three rows of four
    // 8-bit pixels (4 bytes each): 40 + 1024 + 12.
    EXPECT_EQ(bitmap->data.size(), 40u + 1024u + 4u * 3u);
    // The payload pointer is checked for 4-byte alignment, which depends on Build rounding every
    // payload offset.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap->data.data()) % 4, 0u);
    EXPECT_TRUE(pack.Find(kTypeDialog, 600));
    EXPECT_TRUE(pack.Find(kTypeIcon, 106));
    EXPECT_FALSE(pack.Find(kTypeBitmap, 105));
    // Number 104 exists only as a bitmap, so a lookup must match the type as well as the number.
    EXPECT_FALSE(pack.Find(kTypeDialog, 104));
    EXPECT_TRUE(pack.HasType(kTypeRcData));
    EXPECT_FALSE(pack.HasType(kTypeMenu));
    EXPECT_TRUE(pack.Owns(bitmap));
    EXPECT_FALSE(pack.Owns(nullptr));
    // A pointer one byte into a real entry is not an entry, so Owns must match entry addresses
    // exactly.
    EXPECT_FALSE(pack.Owns(reinterpret_cast<const ResourceEntry*>(reinterpret_cast<const uint8_t*>(bitmap) + 1)));
}

TEST(ResourcePack, EmptyPackIsValid) {
    // A writer with nothing added still builds a header and an empty directory, and that must
    // parse.
    auto parsed = ResourcePack::Parse(*ResourcePackWriter().Build());
    ASSERT_TRUE(parsed.pack) << parsed.error;
    EXPECT_TRUE(parsed.pack->Entries().empty());
    EXPECT_FALSE(parsed.pack->String(0));
}

// A one-entry pack whose payload is given, to reach each payload rule.
std::vector<uint8_t> OneEntry(uint16_t type, uint16_t id, std::vector<uint8_t> payload) {
    ResourcePackWriter w;
    w.AddRaw(type, id, payload);
    return *w.Build();
}

// The directory starts right after the header; each entry is 16 bytes: type and id words, offset,
// size and a reserved word.
TEST(ResourcePack, MalformedPacksAreRefusedWithAReason) {
    const auto good = SamplePack();
    const size_t dir = kHeaderSize;
    auto edit = [&](auto change) {
        auto b = good;
        change(b);
        return b;
    };
    // Sixteen zero counts of two bytes each: a complete block of empty strings.
    std::vector<uint8_t> block(32, 0);  // sixteen empty strings
    auto longBlock = block;
    longBlock.push_back(0);
    auto shortBlock = block;
    // A first count of 5 takes 10 bytes of text, which leaves 20 bytes, room for only 10 of the 15
    // counts still needed.
    Put16(shortBlock, 0, 5);
    auto badDib = SolidDib(4, 4, 24, 0);
    // A 4x4 24-bit DIB with its last pixel byte removed.
    badDib.resize(badDib.size() - 1);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty", {}, "no QRES header"},
        {"magic", edit([](auto& b) { b[0] = 'X'; }), "no QRES header"},
        {"version", edit([](auto& b) { Put16(b, 4, 2); }), "unsupported pack version 2"},
        {"header size", edit([](auto& b) { Put16(b, 6, 20); }), "bad header size"},
        {"file size", edit([](auto& b) { Put32(b, 12, 5); }), "file size field"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), "file size field"},
        {"count", edit([](auto& b) { Put32(b, 8, kMaxEntries + 1); }), "too many entries"},
        {"directory", edit([](auto& b) { Put32(b, 8, 100000 / 16); }), "directory runs past"},
        {"reserved", edit([&](auto& b) { Put32(b, dir + 12, 1); }), "reserved field"},
        {"unsorted", edit([&](auto& b) { Put16(b, dir + 16, 1); }), "not sorted"},
        {"repeated", edit([&](auto& b) {
             // Copying the first entry's type and id into the second makes a duplicate key, which
             // is refused as unsorted, so the keys must strictly increase.
             Put16(b, dir + 16, b[dir] | (b[dir + 1] << 8));
             Put16(b, dir + 18, b[dir + 2] | (b[dir + 3] << 8));
         }), "not sorted"},
        {"aligned", edit([&](auto& b) { Put32(b, dir + 4, (b[dir + 4] | (b[dir + 5] << 8)) + 1); }), "not aligned"},
        {"overlap", edit([&](auto& b) { Put32(b, dir + 4, dir); }), "overlaps"},
        {"past end", edit([&](auto& b) { Put32(b, dir + 8, 0x7FFFFFFF); }), "past the end"},
        {"block id 0", OneEntry(kTypeString, 0, block), "block number out of range"},
        {"block id", OneEntry(kTypeString, kMaxStringBlock + 1, block), "block number out of range"},
        {"block short", OneEntry(kTypeString, 1, shortBlock), "string block is truncated"},
        {"block long", OneEntry(kTypeString, 1, longBlock), "after its 16 strings"},
        {"bitmap", OneEntry(kTypeBitmap, 1, badDib), "not a complete packed DIB"},
        {"icon bits", OneEntry(kTypeIcon, 1, SolidDib(2, 2, 24, 0)), "not a 32-bit DIB"},
        {"dialog", OneEntry(kTypeDialog, 1, {1, 0}), "dialog record"},
    };
    for (const auto& c : cases) {
        auto parsed = ResourcePack::Parse(c.bytes);
        EXPECT_FALSE(parsed.pack) << c.name;
        // Only a substring of the error is required, so the exact wording can carry extra detail.
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.name << ": " << parsed.error;
    }
}

TEST(ResourcePack, EveryPrefixOfAPackIsRefused) {
    const auto good = SamplePack();
    // Every strict prefix, including the empty one, must fail, so truncation at any offset is
    // caught.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(ResourcePack::Parse(std::vector<uint8_t>(good.begin(), good.begin() + n)).pack) << n;
}

TEST(ResourcePack, WriterReplacesAndRemoves) {
    ResourcePackWriter w;
    w.AddString(5, u"old");
    w.AddString(5, u"new");
    w.AddString(6, u"gone");
    // An empty text removes string 6, so it reads back as missing rather than empty.
    w.AddString(6, u"");
    const uint8_t a[] = {1}, b[] = {2, 2};
    w.AddRaw(300, 1, a);
    w.AddRaw(300, 1, b);
    auto pack = ResourcePack::Parse(*w.Build()).pack;
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->String(5), u"new");
    EXPECT_FALSE(pack->String(6));
    EXPECT_EQ(pack->Find(300, 1)->data.size(), 2u);
}

TEST(ResourcePack, BmpFilesLoseTheirFileHeader) {
    const auto dib = SolidDib(3, 2, 24, 0x112233);
    std::vector<uint8_t> file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<uint32_t>(14 + 8 + dib.size()));
    // The pixel offset points 8 bytes past the info header, and those gap bytes (0xEE) must be
    // dropped.
    Put32(file, 10, 14 + 40 + 8);  // pixels after an 8-byte gap
    file.insert(file.end(), dib.begin(), dib.begin() + 40);
    file.insert(file.end(), 8, 0xEE);
    file.insert(file.end(), dib.begin() + 40, dib.end());
    EXPECT_EQ(PackedDibFromBmp(file), dib);
    // Bytes that do not start with "BM" pass through unchanged.
    EXPECT_EQ(PackedDibFromBmp(dib), dib);
    // Twenty bytes end before the width field, so a read fails and the result is nullopt.
    EXPECT_FALSE(PackedDibFromBmp(std::span(file.data(), 20)));
}

}  // namespace
