/*
 * Tests the payload codec: every field kind written and read back, the exact little-endian byte
 * layout, refusal of short or lying payloads, and a failure that sticks and leftover bytes that
 * fail Finish. The malformed cases are one table driven through a switch on the field kind, and
 * each must make the read, ok() and Finish() all fail.
 */
#include "Platform/ipc/IpcCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(IpcCodec, RoundTripsEveryKind) {
    IpcWriter w;
    w.U8(0xAB);
    w.U16(0xBEEF);
    w.U32(0xDEADBEEF);
    w.U64(0x0123456789ABCDEFull);
    w.Bool(true);
    // The non-ASCII units check that each char16_t goes through with both of its bytes.
    w.String(u"Photo Printer \u00e9\u4e2d");
    w.String(u"");
    w.OptString(std::nullopt);
    // An empty text that is present must come back as empty, not as absent.
    w.OptString(std::u16string());
    w.OptString(u"x");
    const std::vector<uint8_t> blob{0, 1, 2, 255};
    w.Blob(blob);
    w.Blob({});

    const auto bytes = w.Take();
    IpcReader r(bytes);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    bool b = false;
    std::u16string s1, s2;
    // o1 starts as "stale" and b2 as {9}, so the test can see that an absent field resets the
    // optional and that a blob read replaces earlier contents.
    std::optional<std::u16string> o1 = u"stale", o2, o3;
    std::vector<uint8_t> b1, b2{9};
    ASSERT_TRUE(r.U8(u8) && r.U16(u16) && r.U32(u32) && r.U64(u64) && r.Bool(b) && r.String(s1) && r.String(s2) &&
                r.OptString(o1) && r.OptString(o2) && r.OptString(o3) && r.Blob(b1) && r.Blob(b2));
    EXPECT_TRUE(r.Finish());
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(u64, 0x0123456789ABCDEFull);
    EXPECT_TRUE(b);
    EXPECT_EQ(s1, u"Photo Printer \u00e9\u4e2d");
    EXPECT_EQ(s2, u"");
    EXPECT_EQ(o1, std::nullopt);
    EXPECT_EQ(o2, std::u16string());
    EXPECT_EQ(o3, u"x");
    EXPECT_EQ(b1, blob);
    EXPECT_TRUE(b2.empty());
}

TEST(IpcCodec, IntegersAreLittleEndian) {
    IpcWriter w;
    w.U32(0x04030201);
    w.String(u"A");
    // 0x04030201 is written low byte first, as 1, 2, 3, 4. The string is its count of 1 in four
    // bytes, then 'A' and a zero high byte.
    EXPECT_EQ(w.bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 1, 0, 0, 0, 'A', 0}));
}

// Each payload is cut or lies about a count; the reader must fail without
// reading past the end or allocating what the count claims.
struct MalformedCase {
    const char* what;
    std::vector<uint8_t> bytes;
    enum Kind { eU16, eU32, eU64, eBool, eString, eOptString, eBlob } kind;
};

// "string count of 4 billion" asks for about 8.6 GB of text with only two bytes left. "odd byte of
// a unit" needs two bytes but has one. "present but no text" fails at the string's count.
const MalformedCase kMalformed[] = {
    {"empty u16", {}, MalformedCase::eU16},
    {"one byte of a u32", {1}, MalformedCase::eU32},
    {"seven bytes of a u64", {1, 2, 3, 4, 5, 6, 7}, MalformedCase::eU64},
    {"bool of 2", {2}, MalformedCase::eBool},
    {"string count without text", {3, 0, 0, 0, 'a', 0}, MalformedCase::eString},
    {"odd byte of a unit", {1, 0, 0, 0, 'a'}, MalformedCase::eString},
    {"string count of 4 billion", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, MalformedCase::eString},
    {"presence byte of 7", {7}, MalformedCase::eOptString},
    {"present but no text", {1}, MalformedCase::eOptString},
    {"blob count past the end", {5, 0, 0, 0, 1, 2}, MalformedCase::eBlob},
    {"blob count of 4 billion", {0xFF, 0xFF, 0xFF, 0xFF}, MalformedCase::eBlob},
    {"truncated blob count", {5, 0}, MalformedCase::eBlob},
};

TEST(IpcCodec, RefusesMalformedPayloads) {
    for (const auto& c : kMalformed) {
        IpcReader r(c.bytes);
        // These outputs are left uninitialized because every case is expected to fail, and a
        // failed read does not write its output.
        uint16_t u16;
        uint32_t u32;
        uint64_t u64;
        bool b;
        std::u16string s;
        std::optional<std::u16string> o;
        std::vector<uint8_t> blob;
        bool ok = false;
        switch (c.kind) {
        case MalformedCase::eU16: ok = r.U16(u16); break;
        case MalformedCase::eU32: ok = r.U32(u32); break;
        case MalformedCase::eU64: ok = r.U64(u64); break;
        case MalformedCase::eBool: ok = r.Bool(b); break;
        case MalformedCase::eString: ok = r.String(s); break;
        case MalformedCase::eOptString: ok = r.OptString(o); break;
        case MalformedCase::eBlob: ok = r.Blob(blob); break;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_FALSE(r.Finish()) << c.what;
    }
}

TEST(IpcCodec, FailureSticksAndTrailingBytesAreMalformed) {
    const std::vector<uint8_t> bytes{1, 2, 3};
    IpcReader r(bytes);
    uint32_t v = 0;
    uint8_t b = 0;
    // Three bytes cannot make a u32, so this read fails and the reader stays failed.
    EXPECT_FALSE(r.U32(v));
    // The bytes are still there, but a failed reader reads nothing more.
    EXPECT_FALSE(r.U8(b));
    // remaining() reports 0 once the reader has failed, even though all three bytes are unread.
    EXPECT_EQ(r.remaining(), 0u);

    IpcReader trailing(bytes);
    ASSERT_TRUE(trailing.U8(b));
    EXPECT_TRUE(trailing.ok());
    // Two bytes are still left after one was read, so the reader is ok yet Finish is false.
    EXPECT_FALSE(trailing.Finish());
}

}  // namespace
