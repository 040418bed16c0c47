/*
 * Tests the job-stream writer against an in-memory spool that records the byte count each write
 * asked for and the bytes it accepted. Each test can then check the exact layout of a page copy,
 * that every record and every plane is one spool write, and where a short write stops the stream.
 * The fixture prepares a full-page buffer in a chosen orientation. Tests fill its planes with
 * patterns or a single line, call WritePage or WritePlane, and slice the captured bytes at offsets
 * built from the 12-byte records and the 2,316,288-byte planes.
 */
#include "Windows/RenderPlugin/JobWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "Windows/RenderPlugin/JobStreamWire.h"
#include "Windows/RenderPlugin/PageMemoryTesting.h"

namespace {

// An in-memory spool stream. A write may be cut short: `limit` caps the
// bytes that write number `shortWrite` (from 0) accepts.
struct Spool {
    // bytes holds what the stream accepted, in order. writes holds the count each call asked for,
    // so writes.size() is the number of calls made, whether or not they were cut short.
    std::vector<uint8_t> bytes;
    std::vector<DWORD> writes;
    // An empty optional accepts every write whole.
    std::optional<size_t> shortWrite;
    DWORD limit = 0;

    // The returned writer captures this Spool by pointer, so it must not outlive it; tests take a
    // fresh writer after each `spool = Spool{}`.
    SpoolWriter Writer() {
        return [this](const void* buffer, DWORD count) -> DWORD {
            DWORD take = count;
            // The index of the current call is writes.size() before the push_back, so this check
            // has to come first. With shortWrite 2 and limit 5, the third call accepts at most 5
            // bytes and returns 5, which WriteAll counts as a failure because it differs from
            // count.
            if (shortWrite && *shortWrite == writes.size()) take = std::min(count, limit);
            writes.push_back(count);
            const auto* p = static_cast<const uint8_t*>(buffer);
            bytes.insert(bytes.end(), p, p + take);
            return take;
        };
    }
};

// The header of size mode 0: the tag, kind 0 and byte 3 (the size mode) all zero apart from the
// tag.
const std::vector<uint8_t> kFullPageHeader = {0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The size is given as its four little-endian bytes: {0x00, 0x58, 0x23, 0x00} is 0x235800 =
// 2,316,288, and {0x64, 0x71, 0x1B, 0x00} is 0x1B7164 = 1,798,500.
std::vector<uint8_t> PlaneHeaderBytes(uint8_t index, std::array<uint8_t, 4> size) {
    return {0x30, 0x01, index, 0x00, size[0], size[1], size[2], size[3], 0, 0, 0, 0};
}

// The caller keeps at + n within v.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
    return {v.begin() + static_cast<ptrdiff_t>(at), v.begin() + static_cast<ptrdiff_t>(at + n)};
}

class Writer : public ::testing::Test {
protected:
    // A page with a different ink pattern in each plane.
    void Start(PageBuffer::Orientation orientation = PageBuffer::ePortrait,
               PageBuffer::Turn turn = PageBuffer::eUpright) {
        page.SetOrientation(orientation, turn);
        ASSERT_TRUE(page.SetSizeMode(PageBuffer::eFullPage));
        ASSERT_TRUE(page.Reset());
    }
    void FillPattern() {
        for (int p = 0; p < 3; ++p) {
            uint8_t* plane = page.GetPlane(p);
            // Each byte is i * (p + 3) + p truncated to 8 bits, so the planes differ from one
            // another: index 1 gives 3, 5 and 7 in cyan, magenta and yellow.
            for (int i = 0; i < page.GetPlaneSize(); ++i) plane[i] = static_cast<uint8_t>(i * (p + 3) + p);
        }
    }
    std::vector<uint8_t> Plane(int p) const { return {page.GetPlane(p), page.GetPlane(p) + page.GetPlaneSize()}; }

    PageBuffer page;
    Spool spool;
};

// kPlane is 1248 * 1856, and kCopy is 12 + 3 * (12 + kPlane).
constexpr size_t kPlane = 2316288;
constexpr size_t kCopy = 6948912;

TEST_F(Writer, OneFullPageCopyIsExactlyTheRecordsAndPlanes) {
    Start();
    FillPattern();
    ASSERT_TRUE(WritePage(page, 1, spool.Writer()));
    ASSERT_EQ(spool.bytes.size(), kCopy);
    EXPECT_EQ(Slice(spool.bytes, 0, 12), kFullPageHeader);
    // The blocks end at 2,316,312, 4,632,612 and 6,948,912.
    const size_t planeHeaders[3] = {12, 2316312, 4632612};
    for (uint8_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(int{p});
        EXPECT_EQ(Slice(spool.bytes, planeHeaders[p], 12), PlaneHeaderBytes(p, {0x00, 0x58, 0x23, 0x00}));
        EXPECT_EQ(Slice(spool.bytes, planeHeaders[p] + 12, kPlane), Plane(p));
    }
    // One spool write per record and per plane.
    const std::vector<DWORD> writes = {12, 12, kPlane, 12, kPlane, 12, kPlane};
    EXPECT_EQ(spool.writes, writes);
}

TEST_F(Writer, SmallPageGeometryIsNamedInTheHeaders) {
    ASSERT_TRUE(page.SetSizeMode(PageBuffer::eSmallPage));
    page.Reset();
    ASSERT_TRUE(WritePage(page, 1, spool.Writer()));
    ASSERT_EQ(spool.bytes.size(), 5395548u);
    // Byte 3 of the page header is the size mode, 1 for the small page.
    EXPECT_EQ(spool.bytes[3], 1);
    EXPECT_EQ(Slice(spool.bytes, 12, 12), PlaneHeaderBytes(0, {0x64, 0x71, 0x1B, 0x00}));
    // 3,597,036 - 1,798,512 = 1,798,524 = the 12-byte page header plus the cyan block of 12 +
    // 1,798,500, which is where the magenta header starts.
    EXPECT_EQ(Slice(spool.bytes, 3597036 - 1798512, 12), PlaneHeaderBytes(1, {0x64, 0x71, 0x1B, 0x00}));
}

TEST_F(Writer, CopiesRepeatThePageAndNoneWriteNothing) {
    struct Case {
        int copies;
        size_t bytes;
    };
    // For 0 and -1 copies the writer's loop never runs and still returns TRUE; the comparison loop
    // below also runs only from the second copy on.
    for (const auto& c : {Case{3, 3 * kCopy}, Case{2, 2 * kCopy}, Case{0, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.copies);
        Start();
        FillPattern();
        spool = Spool{};
        ASSERT_TRUE(WritePage(page, c.copies, spool.Writer()));
        ASSERT_EQ(spool.bytes.size(), c.bytes);
        for (int copy = 1; copy < c.copies; ++copy) {
            EXPECT_TRUE(std::equal(spool.bytes.begin(), spool.bytes.begin() + kCopy,
                                   spool.bytes.begin() + static_cast<ptrdiff_t>(copy * kCopy)));
        }
    }
}

TEST_F(Writer, SecondPageFollowsTheFirst) {
    Start();
    FillPattern();
    ASSERT_TRUE(WritePage(page, 1, spool.Writer()));
    // The test relies on Reset blanking the planes; kCopy + 24 skips the second page header and
    // the cyan plane header.
    page.Reset();
    ASSERT_TRUE(WritePage(page, 1, spool.Writer()));
    ASSERT_EQ(spool.bytes.size(), 2 * kCopy);
    EXPECT_EQ(Slice(spool.bytes, kCopy, 12), kFullPageHeader);
    // The second page is the blank one.
    EXPECT_EQ(Slice(spool.bytes, kCopy + 24, kPlane), std::vector<uint8_t>(kPlane, 0));
}

TEST_F(Writer, TurnedPagesCarryTheirPixelsWhereThePrinterExpectsThem) {
    struct Case {
        const char* name;
        PageBuffer::Orientation orientation;
        PageBuffer::Turn turn;
        size_t firstPixelAt;  // plane offset of the first incoming pixel
    };
    // In 1248-byte rows, the offsets put the first pixel at row 0 column 0 upright, row 0 column
    // 1247 in landscape, the last byte when flipped, and row 1855 column 0 in landscape flipped.
    const Case cases[] = {
        {"portrait", PageBuffer::ePortrait, PageBuffer::eUpright, 0},
        {"landscape", PageBuffer::eLandscape, PageBuffer::eUpright, 1247},
        {"180 degrees", PageBuffer::ePortrait, PageBuffer::eFlipped, kPlane - 1},
        {"landscape 180 degrees", PageBuffer::eLandscape, PageBuffer::eFlipped, 1855 * 1248},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.orientation, c.turn);
        const uint8_t bgr[3] = {0xFF, 0xFF, 0x00};  // red ink only: cyan 255
        ASSERT_TRUE(page.AddLine(bgr, 3, PageBuffer::PixelOrder::eBgr));
        spool = Spool{};
        ASSERT_TRUE(WritePage(page, 1, spool.Writer()));
        ASSERT_EQ(spool.bytes.size(), kCopy);
        // Cyan bytes start after the 12-byte page header and the 12-byte cyan plane header.
        const auto cyan = Slice(spool.bytes, 24, kPlane);
        EXPECT_EQ(cyan[c.firstPixelAt], 255);
        // Exactly one cyan byte carries ink, and magenta (the next slice) carries none.
        EXPECT_EQ(std::count(cyan.begin(), cyan.end(), 0), static_cast<ptrdiff_t>(kPlane - 1));
        EXPECT_EQ(Slice(spool.bytes, 24 + kPlane + 12, kPlane), std::vector<uint8_t>(kPlane, 0));
    }
}

TEST_F(Writer, ShrunkPageKeepsItsGeometryAndShrinksOncePerPage) {
    Start();
    for (int p = 0; p < 3; ++p) std::memset(page.GetPlane(p), 255, kPlane);
    page.SetShrink(true);
    ASSERT_TRUE(WritePage(page, 2, spool.Writer()));
    ASSERT_EQ(spool.bytes.size(), 2 * kCopy);
    EXPECT_EQ(Slice(spool.bytes, 0, 12), kFullPageHeader);
    EXPECT_EQ(Slice(spool.bytes, 12, 12), PlaneHeaderBytes(0, {0x00, 0x58, 0x23, 0x00}));
    for (int copy = 0; copy < 2; ++copy) {
        for (int p = 0; p < 3; ++p) {
            // The offset of copy c, plane p is c * kCopy + 24 + p * (kPlane + 12), because each
            // plane block after the first adds its own 12-byte header.
            const auto plane = Slice(spool.bytes, copy * kCopy + 24 + p * (kPlane + 12), kPlane);
            // A full-ink page shrinks to full ink in rows 318..1830 from
            // column 160; both copies carry that one shrink.
            EXPECT_EQ(plane[317 * 1248 + 600], 0);
            EXPECT_EQ(plane[318 * 1248 + 159], 0);
            EXPECT_EQ(plane[318 * 1248 + 160], 255);
            EXPECT_EQ(plane[1830 * 1248 + 1247], 255);
            EXPECT_EQ(plane[1831 * 1248 + 600], 0);
            // Rows 318..1830 are 1513 rows and columns 160..1247 are 1088, so the inked count
            // equals that rectangle.
            EXPECT_EQ(std::count(plane.begin(), plane.end(), 255), 1513 * 1088);
        }
    }
}

TEST_F(Writer, ShrinkWithoutMemoryWritesNothing) {
    Start();
    page.SetShrink(true);
    // The shrink is refused for lack of memory before any header is written, so the stream must
    // stay empty; the faults are cleared again straight after the call.
    FailPageAllocationsAfter(0);
    EXPECT_FALSE(WritePage(page, 1, spool.Writer()));
    ClearPageAllocationFaults();
    EXPECT_TRUE(spool.bytes.empty());
}

TEST_F(Writer, ShortWriteEndsThePageAndKeepsWhatWasAccepted) {
    struct Case {
        size_t write;  // which write falls short
        DWORD limit;
        size_t streamBytes;
    };
    // Writes are numbered 0 page header, 1 cyan header, 2 cyan plane, 3 magenta header, 4 magenta
    // plane, 5 yellow header, 6 yellow plane. Two copies are asked for, yet the first short write
    // ends the page.
    const Case cases[] = {
        {0, 11, 11},                            // the page header
        {1, 0, 12},                             // the cyan plane header
        {2, kPlane - 1, 24 + kPlane - 1},       // the cyan plane
        {4, 100, 12 + (12 + kPlane) + 12 + 100},  // the magenta plane
        {5, 11, 12 + 2 * (12 + kPlane) + 11},     // the yellow plane header
        {6, kPlane - 1, kCopy - 1},             // the last byte of the page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        Start();
        spool = Spool{};
        spool.shortWrite = c.write;
        spool.limit = c.limit;
        EXPECT_FALSE(WritePage(page, 2, spool.Writer()));
        EXPECT_EQ(spool.bytes.size(), c.streamBytes);
        // One more than the index of the short write shows that no write follows the failed one.
        EXPECT_EQ(spool.writes.size(), c.write + 1);
    }
}

TEST_F(Writer, BufferWithoutPlanesWritesNothing) {
    PageBuffer empty;
    EXPECT_FALSE(WritePage(empty, 1, spool.Writer()));
    EXPECT_FALSE(WritePlane(empty, 0, spool.Writer()));
    EXPECT_TRUE(spool.writes.empty());
    // With zero copies the planes check is skipped, so even an empty buffer succeeds.
    EXPECT_TRUE(WritePage(empty, 0, spool.Writer()));
}

TEST_F(Writer, PlaneIndexOutsideTheThreeIsRefused) {
    Start();
    // GetPlane gives no plane for these indices, so WritePlane refuses them before writing the
    // header.
    EXPECT_FALSE(WritePlane(page, 3, spool.Writer()));
    EXPECT_FALSE(WritePlane(page, -1, spool.Writer()));
    EXPECT_TRUE(spool.writes.empty());
    ASSERT_TRUE(WritePlane(page, 2, spool.Writer()));
    EXPECT_EQ(Slice(spool.bytes, 0, 12), PlaneHeaderBytes(2, {0x00, 0x58, 0x23, 0x00}));
}

TEST(JobStreamWire, RecordsAreTwelveBytesAsTheyTravel) {
    PageHeader page;
    page.sizeMode = 1;
    uint8_t bytes[12];
    // Copying the structs' memory shows their in-memory layout is the wire layout: SetSize stores
    // the low byte first, and Size reads the same value back.
    std::memcpy(bytes, &page, 12);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12),
              (std::vector<uint8_t>{0x30, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));
    PlaneHeader plane;
    plane.plane = 2;
    plane.SetSize(0x01020304);
    std::memcpy(bytes, &plane, 12);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12),
              (std::vector<uint8_t>{0x30, 0x01, 0x02, 0x00, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(plane.Size(), 0x01020304u);
    EXPECT_EQ(std::vector<uint8_t>(kEndDocBlock.begin(), kEndDocBlock.end()),
              (std::vector<uint8_t>{0x30, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(JobStream::PlaneBytesForSizeMode(0), 2316288u);
    EXPECT_EQ(JobStream::PlaneBytesForSizeMode(1), 1798500u);
    EXPECT_EQ(JobStream::PlaneBytesForSizeMode(2), 0u);
}

}  // namespace
