/*
 * Tests PageBuffer's mapping of incoming rows onto its three ink planes. Small coded pages show
 * where each pixel lands in all four orientations, and a pixel-by-pixel reference checks full
 * pages of mixed row lengths. Other tests cover how byte counts are cut to whole pixels and to the
 * page, the plane geometry of each size mode, and what survives when page memory runs out. They
 * also check that every split and transpose kernel the processor offers gives the same bytes as
 * the portable code. The kernel choice and the page allocation faults are process-wide: tests that
 * change them restore them with UseBestKernels and ClearPageAllocationFaults.
 */
#include "Windows/RenderPlugin/PageBuffer.h"

#include "Windows/RenderPlugin/KernelChoiceTesting.h"
#include "Windows/RenderPlugin/PageMemoryTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Order = PageBuffer::PixelOrder;

// Only the kernels that KernelSupported confirms on the running processor are used; the rest are
// skipped.
constexpr TransposeKernel kTransposeKernels[] = {TransposeKernel::ePortable, TransposeKernel::eSse2,
                                                 TransposeKernel::eAvx2, TransposeKernel::eAvx512};

// A BGR row whose pixel k carries the code 16 j + k in its red byte, the code
// + 64 in green and + 128 in blue, so every plane shows where each incoming
// pixel went.
std::vector<uint8_t> CodedRow(int j, int pixels) {
    // For example, CodedRow(1, 3) gives red bytes 16, 17 and 18. With the eBgr order the red byte
    // inks cyan, so plane 0 reads 255 - code. For the small pages below, j ≤ 2 and k ≤ 2, so code
    // + 128 stays below 256.
    std::vector<uint8_t> row;
    for (int k = 0; k < pixels; ++k) {
        const int code = 16 * j + k;
        row.push_back(static_cast<uint8_t>(code + 128));  // blue
        row.push_back(static_cast<uint8_t>(code + 64));   // green
        row.push_back(static_cast<uint8_t>(code));        // red
    }
    return row;
}

struct OrientationCase {
    const char* name;
    PageBuffer::Orientation orientation;
    PageBuffer::Turn turn;
    // Line() right after Reset on the 3 x 2 page: 0 for portrait, width - 1 = 2 for landscape,
    // height = 2 for flipped portrait and width = 3 for flipped landscape.
    int startLine;
    // The code of the incoming pixel at each position of the 3 x 2 page.
    int codes[2][3];
};

// Landscape rows become columns, the first incoming row the rightmost one;
// a flip turns either result by 180 degrees.
const OrientationCase kOrientations[] = {
    {"portrait", PageBuffer::ePortrait, PageBuffer::eUpright, 0, {{0, 1, 2}, {16, 17, 18}}},
    {"landscape", PageBuffer::eLandscape, PageBuffer::eUpright, 2, {{32, 16, 0}, {33, 17, 1}}},
    {"portrait flipped", PageBuffer::ePortrait, PageBuffer::eFlipped, 2, {{18, 17, 16}, {2, 1, 0}}},
    {"landscape flipped", PageBuffer::eLandscape, PageBuffer::eFlipped, 3, {{1, 17, 33}, {0, 16, 32}}},
};

TEST(PageBuffer, EachOrientationMapsRowsOntoThePlanes) {
    for (const auto& c : kOrientations) {
        SCOPED_TRACE(c.name);
        PageBuffer page;
        // Allocate gives a 3 x 2 page directly, without the full-page geometry that SetSizeMode
        // would bring.
        ASSERT_TRUE(page.Allocate(3, 2));
        page.SetOrientation(c.orientation, c.turn);
        ASSERT_TRUE(page.Reset());
        EXPECT_EQ(page.Line(), c.startLine);
        const bool landscape = c.orientation == PageBuffer::eLandscape;
        // A landscape page takes one row per plane column (3), each holding one pixel per plane
        // row (2).
        const int rows = landscape ? 3 : 2;
        const int pixels = landscape ? 2 : 3;
        for (int j = 0; j < rows; ++j) {
            const auto row = CodedRow(j, pixels);
            ASSERT_TRUE(page.AddLine(row.data(), static_cast<int32_t>(row.size()), Order::eBgr));
        }
        for (int r = 0; r < 2; ++r) {
            for (int col = 0; col < 3; ++col) {
                const int code = c.codes[r][col];
                // Cyan comes from the red code, magenta from green (+64) and yellow from blue
                // (+128).
                EXPECT_EQ(page.GetPlane(0)[r * 3 + col], 255 - code) << r << "," << col;
                EXPECT_EQ(page.GetPlane(1)[r * 3 + col], 255 - (code + 64)) << r << "," << col;
                EXPECT_EQ(page.GetPlane(2)[r * 3 + col], 255 - (code + 128)) << r << "," << col;
            }
        }
        // The page is full: one more row is dropped and still accepted.
        std::vector<uint8_t> before(page.GetPlane(0), page.GetPlane(0) + 6);
        const int line = page.Line();
        const auto extra = CodedRow(9, pixels);
        EXPECT_TRUE(page.AddLine(extra.data(), static_cast<int32_t>(extra.size()), Order::eBgr));
        // The dropped row does not move the line, and the planes stay as they were.
        EXPECT_EQ(page.Line(), line);
        EXPECT_EQ(std::vector<uint8_t>(page.GetPlane(0), page.GetPlane(0) + 6), before);
    }
}

TEST(PageBuffer, RgbOrderTakesCyanFromTheFirstByte) {
    PageBuffer page;
    ASSERT_TRUE(page.Allocate(1, 1));
    page.Reset();
    const uint8_t pixel[3] = {10, 20, 30};
    ASSERT_TRUE(page.AddLine(pixel, 3, Order::eRgb));
    // In RGB order the first byte inks cyan: 255 - 10 = 245. Likewise 235 for magenta and 225 for
    // yellow.
    EXPECT_EQ(page.GetPlane(0)[0], 245);
    EXPECT_EQ(page.GetPlane(1)[0], 235);
    EXPECT_EQ(page.GetPlane(2)[0], 225);
}

class FullPage : public ::testing::Test {
protected:
    // The orientation is set before the planes exist. Reset then reads both to choose the first
    // line.
    void Start(PageBuffer::Orientation orientation, PageBuffer::Turn turn) {
        page.SetOrientation(orientation, turn);
        ASSERT_TRUE(page.SetSizeMode(PageBuffer::eFullPage));
        ASSERT_TRUE(page.Reset());
    }
    // A black row, whose ink is 255 in every plane.
    bool AddBlack(int pixels) {
        std::vector<uint8_t> row(static_cast<size_t>(pixels) * 3, 0);
        return page.AddLine(row.data(), static_cast<int32_t>(row.size()), Order::eBgr);
    }
    // The planes are stored row by row, 1248 bytes per row at full-page width.
    uint8_t Cyan(int row, int column) const { return page.GetPlane(0)[row * 1248 + column]; }
    // Counts only nonzero cyan bytes, since black rows ink all three planes alike.
    size_t InkedBytes() const {
        size_t n = 0;
        const uint8_t* at = page.GetPlane(0);
        for (const uint8_t* const end = at + page.GetPlaneSize(); at != end; ++at) n += *at != 0;
        return n;
    }
    PageBuffer page;
};

TEST_F(FullPage, PortraitDropsThe1857thRow) {
    Start(PageBuffer::ePortrait, PageBuffer::eUpright);
    for (int j = 0; j < 1856; ++j) ASSERT_TRUE(AddBlack(1248));
    EXPECT_EQ(page.Line(), 1856);
    // 1856 rows × 1248 bytes = 2,316,288: every byte of the cyan plane.
    EXPECT_EQ(InkedBytes(), 2316288u);
    EXPECT_TRUE(AddBlack(1248));
    EXPECT_EQ(page.Line(), 1856);
}

TEST_F(FullPage, FlippedPortraitStartsAtTheBottomRightAndEndsAtLineZero) {
    Start(PageBuffer::ePortrait, PageBuffer::eFlipped);
    ASSERT_TRUE(AddBlack(1));
    // The first pixel of a flipped portrait page lands in the last row and the last column.
    EXPECT_EQ(Cyan(1855, 1247), 255);
    EXPECT_EQ(InkedBytes(), 1u);
    for (int j = 1; j < 1856; ++j) ASSERT_TRUE(AddBlack(1248));
    // Flipped rows count the line down from 1856. At 0 the next row falls outside the 1..height
    // range and is dropped.
    EXPECT_EQ(page.Line(), 0);
    EXPECT_TRUE(AddBlack(1248));
    EXPECT_EQ(page.Line(), 0);
}

TEST_F(FullPage, LandscapeFirstRowBecomesTheRightmostColumn) {
    Start(PageBuffer::eLandscape, PageBuffer::eUpright);
    ASSERT_TRUE(AddBlack(1));
    // The line starts at width - 1 = 1247, so the first row fills the rightmost column, from plane
    // row 0 down.
    EXPECT_EQ(Cyan(0, 1247), 255);
    EXPECT_EQ(InkedBytes(), 1u);
    for (int j = 1; j < 1248; ++j) ASSERT_TRUE(AddBlack(1856));
    // The line moved from 1247 down past 0. At -1 it is beyond the page, so the extra row changes
    // no byte.
    EXPECT_EQ(page.Line(), -1);
    // The one-pixel first row adds 1 to the 1247 full columns of 1856 bytes.
    EXPECT_EQ(InkedBytes(), 1247u * 1856u + 1u);
    EXPECT_TRUE(AddBlack(1856));
    EXPECT_EQ(InkedBytes(), 1247u * 1856u + 1u);
}

TEST_F(FullPage, FlippedLandscapeFirstRowBecomesTheLeftColumnFromTheBottom) {
    Start(PageBuffer::eLandscape, PageBuffer::eFlipped);
    ASSERT_TRUE(AddBlack(1));
    // The line starts at 1248, so the target column is width - line = 0. Pixel 0 goes to row
    // height - 1 = 1855.
    EXPECT_EQ(Cyan(1855, 0), 255);
    EXPECT_EQ(InkedBytes(), 1u);
}

TEST_F(FullPage, ByteCountsAreCutToThePageAndToWholePixels) {
    struct Case {
        PageBuffer::Orientation orientation;
        int32_t bytes;
        size_t inked;
    };
    // 4000 / 3 = 1333 pixels, cut to the 1248 of a row. The count 40000 is read as a signed 16-bit
    // value, -25,536, which gives a negative pixel count and no ink. 65566 keeps only its low 16
    // bits, 30, which gives 10 pixels. In landscape, 6000 bytes are 2000 pixels, cut to the height
    // of 1856.
    const Case cases[] = {
        {PageBuffer::ePortrait, 4000, 1248},   // 1,333 pixels, 1,248 fit
        {PageBuffer::ePortrait, 3 * 5 + 2, 5},  // the last two bytes are no pixel
        {PageBuffer::ePortrait, 2, 0},
        {PageBuffer::ePortrait, 0, 0},
        {PageBuffer::ePortrait, 40000, 0},  // -25,536 as a 16-bit count
        {PageBuffer::ePortrait, 65536 + 30, 10},  // 30 as a 16-bit count
        {PageBuffer::eLandscape, 6000, 1856},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Start(c.orientation, PageBuffer::eUpright);
        const int line = page.Line();
        std::vector<uint8_t> row(6000, 0);
        // Makes the row at least as long as the low 16 bits of the count, so every case has data
        // behind what it asks to be read.
        row.resize(std::max<size_t>(row.size(), static_cast<size_t>(c.bytes & 0xFFFF)), 0);
        EXPECT_TRUE(page.AddLine(row.data(), c.bytes, Order::eBgr));
        EXPECT_EQ(InkedBytes(), c.inked);
        // The line moves on even when nothing was written.
        EXPECT_EQ(page.Line(), line + (c.orientation == PageBuffer::ePortrait ? 1 : -1));
    }
}

TEST_F(FullPage, WhiteGivesNoInkAndBlackFullInk) {
    Start(PageBuffer::ePortrait, PageBuffer::eUpright);
    // A white pixel then a black one, both with equal bytes, so the order does not matter here.
    const uint8_t pixels[6] = {255, 255, 255, 0, 0, 0};
    ASSERT_TRUE(page.AddLine(pixels, 6, Order::eBgr));
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(page.GetPlane(p)[0], 0);
        EXPECT_EQ(page.GetPlane(p)[1], 255);
    }
}

TEST_F(FullPage, ResetClearsInkAndStartsOver) {
    Start(PageBuffer::ePortrait, PageBuffer::eUpright);
    AddBlack(1248);
    AddBlack(1248);
    ASSERT_TRUE(page.Reset());
    EXPECT_EQ(page.Line(), 0);
    EXPECT_EQ(InkedBytes(), 0u);
}

TEST_F(FullPage, RowsAfterAGeometryChangeWithoutResetStayInside) {
    // Line 1247 of a landscape page is beyond a 1100-column plane.
    Start(PageBuffer::eLandscape, PageBuffer::eUpright);
    ASSERT_TRUE(page.SetSizeMode(PageBuffer::eSmallPage));
    // SetSizeMode keeps the line from the landscape Reset. 1247 is not below the new width of
    // 1100, so the row is dropped and the line stays.
    EXPECT_EQ(page.Line(), 1247);
    std::vector<uint8_t> row(1635 * 3, 0);
    EXPECT_TRUE(page.AddLine(row.data(), static_cast<int32_t>(row.size()), Order::eBgr));
    EXPECT_EQ(page.Line(), 1247);
    // An orientation switched in the middle of a page is as harmless.
    Start(PageBuffer::ePortrait, PageBuffer::eUpright);
    // After 1500 portrait rows the line is 1500. As a landscape column that is beyond width 1248,
    // so the row is dropped.
    for (int j = 0; j < 1500; ++j) AddBlack(1248);
    page.SetOrientation(PageBuffer::eLandscape, PageBuffer::eUpright);
    const size_t inked = InkedBytes();
    EXPECT_TRUE(AddBlack(1856));
    EXPECT_EQ(InkedBytes(), inked);
}

TEST_F(FullPage, SplitKernelsAgreeOnRowsOfAnyLength) {
    // A fixed seed, so a failure repeats with the same bytes.
    std::mt19937 random(4);
    // The 2 extra bytes let every length below end in a partial pixel, which must not be written.
    std::vector<uint8_t> row(3 * 1248 + 2);
    for (auto& b : row) b = static_cast<uint8_t>(random());
    for (auto kernel : {SplitKernel::eSsse3, SplitKernel::ePortable}) {
        UseKernel(kernel);
        SCOPED_TRACE(kernel == SplitKernel::ePortable ? "portable" : "simd");
        for (auto turn : {PageBuffer::eUpright, PageBuffer::eFlipped}) {
            // Lengths that are multiples of 16 and lengths that are not, down to a single pixel.
            for (int pixels : {1248, 1000, 47, 16, 15, 1}) {
                Start(PageBuffer::ePortrait, turn);
                ASSERT_TRUE(page.AddLine(row.data(), 3 * pixels + 2, Order::eBgr));
                const int r = turn == PageBuffer::eFlipped ? 1855 : 0;
                size_t inked = 0;
                for (int k = 0; k < 1248; ++k) {
                    const int column = turn == PageBuffer::eFlipped ? 1247 - k : k;
                    for (int p = 0; p < 3; ++p) {
                        const uint8_t ink = page.GetPlane(p)[r * 1248 + column];
                        // Plane p takes byte 2 - p of the BGR pixel: red for cyan, blue for
                        // yellow.
                        const int expected = k < pixels ? 255 - row[3 * k + 2 - p] : 0;
                        ASSERT_EQ(ink, expected) << pixels << " pixels, pixel " << k << ", plane " << p;
                        inked += ink != 0;
                    }
                }
                // Nothing lands outside the row. The planes are read through
                // plain pointers: millions of bytes per case.
                size_t all = 0;
                for (int p = 0; p < 3; ++p) {
                    const uint8_t* plane = page.GetPlane(p);
                    const uint8_t* const end = plane + page.GetPlaneSize();
                    for (; plane != end; ++plane) all += *plane != 0;
                }
                // A random byte of 255 inks nothing, so `inked` counts only the nonzero bytes in
                // the row. Equal totals mean no byte outside the row was inked.
                EXPECT_EQ(all, inked);
            }
        }
    }
    // Returns the process-wide kernel choice to the best one for the tests that follow.
    UseBestKernels();
}

// The page as the mapping of the four orientations gives it, written pixel by
// pixel into plain planes.
class ReferencePage {
public:
    // Maps each pixel with direct formulas. For example, on an upright landscape page of width
    // 1248, row 0 pixel 5 goes to plane row 5, column 1247.
    ReferencePage(int width, int height, bool landscape, bool flipped)
        : m_w(width), m_h(height), m_landscape(landscape), m_flipped(flipped) {
        for (auto& plane : m_planes) plane.assign(static_cast<size_t>(width) * height, 0);
    }
    // Row j of the page, `bytes` bytes of BGR pixels.
    void Add(int j, const uint8_t* pixels, int bytes) {
        const int rows = m_landscape ? m_w : m_h;
        // Counts pixels with plain division. The byte counts used with it stay below 32768, where
        // this matches PageBuffer's 16-bit count.
        if (j >= rows) return;
        const int count = std::min(bytes / 3, m_landscape ? m_h : m_w);
        for (int k = 0; k < count; ++k) {
            int r = j, c = k;
            if (m_landscape && !m_flipped) r = k, c = m_w - 1 - j;
            if (!m_landscape && m_flipped) r = m_h - 1 - j, c = m_w - 1 - k;
            if (m_landscape && m_flipped) r = m_h - 1 - k, c = j;
            for (int p = 0; p < 3; ++p) m_planes[p][static_cast<size_t>(r) * m_w + c] = 255 - pixels[3 * k + 2 - p];
        }
    }
    bool Matches(const PageBuffer& page) const {
        for (int p = 0; p < 3; ++p) {
            // GetPlane on the const page first writes any landscape columns still gathered, so the
            // comparison sees every row added so far.
            if (!std::equal(m_planes[p].begin(), m_planes[p].end(), page.GetPlane(p))) return false;
        }
        return true;
    }

private:
    int m_w, m_h;
    bool m_landscape, m_flipped;
    std::vector<uint8_t> m_planes[3];
};

// Landscape rows are gathered into blocks of columns before they reach the
// planes; the planes must read the same at any moment, whichever way the
// rows got there, for rows of any length.
TEST(PageBuffer, EveryOrientationMatchesThePlainMappingOnAFullPage) {
    // Every transpose kernel the processor has, then no block at all.
    struct Path {
        TransposeKernel kernel;
        bool block;
    };
    std::vector<Path> paths;
    for (auto kernel : kTransposeKernels) {
        if (KernelSupported(kernel)) paths.push_back({kernel, true});
    }
    // Last, the portable kernel without a column block, so that rows are written straight into the
    // planes.
    paths.push_back({TransposeKernel::ePortable, false});
    std::mt19937 random(8);
    // Rows start at one of 64 pixels and run up to 4,000 bytes.
    std::vector<uint8_t> pixels(3 * 64 + 3 * 1856 + 4000);
    for (auto& b : pixels) b = static_cast<uint8_t>(random());
    for (const auto& c : kOrientations) {
        for (const Path& path : paths) {
            SCOPED_TRACE(::testing::Message() << c.name << ", kernel " << static_cast<int>(path.kernel)
                                              << (path.block ? "" : ", no block"));
            UseKernel(path.kernel);
            // Without the block's memory the rows go straight in.
            if (!path.block) FailPageAllocationsAfter(3);
            PageBuffer page;
            page.SetOrientation(c.orientation, c.turn);
            const bool sized = page.SetSizeMode(PageBuffer::eFullPage);
            ClearPageAllocationFaults();
            ASSERT_TRUE(sized);
            ASSERT_TRUE(page.Reset());
            const bool landscape = c.orientation == PageBuffer::eLandscape;
            ReferencePage expected(1248, 1856, landscape, c.turn == PageBuffer::eFlipped);
            const int full = 3 * (landscape ? 1856 : 1248);
            const int rows = landscape ? 1250 : 1858;  // two beyond the page
            for (int j = 0; j < rows; ++j) {
                // Full rows, with a short one, an empty one, an over-long
                // one and a short run in between.
                int bytes = full;
                // Row 37 has 1000 pixels and a stray byte, and row 38 has no whole pixel. Row 100
                // has 1333 pixels: more than a portrait row holds, fewer than a landscape one.
                // Rows 200–202 have 17 pixels each.
                if (j == 37) bytes = 3 * 1000 + 1;
                if (j == 38) bytes = 2;
                if (j == 100) bytes = 4000;
                if (j >= 200 && j < 203) bytes = 3 * 17;
                // The start moves by 7 pixels per row, modulo 64, so rows begin at varying
                // alignments.
                const uint8_t* row = pixels.data() + (j * 7) % 64 * 3;
                ASSERT_TRUE(page.AddLine(row, bytes, Order::eBgr));
                expected.Add(j, row, bytes);
                // Planes read in the middle of a block show every row so far.
                if (j == 45 || j == 201) {
                    ASSERT_TRUE(expected.Matches(page)) << "after row " << j;
                }
            }
            EXPECT_TRUE(expected.Matches(page));
        }
    }
    UseBestKernels();
}

// Sizes that leave columns to each narrower kernel and rows and columns to
// the plain loop, under every kernel the processor has.
TEST(ByteTranspose, TilesAndEdgesAgreeWithThePlainLoop) {
    std::mt19937 random(2);
    // Row and column counts on and off multiples of 16, 32 and 64, from 1 x 1 up to full-page
    // columns.
    const std::pair<int, int> sizes[] = {{16, 16},  {32, 1856}, {32, 64 + 32 + 16 + 5}, {31, 47},  {5, 3},
                                         {17, 16},  {1, 1},     {16, 64},              {48, 200}, {15, 130},
                                         {64, 1856}, {64, 16},  {64 + 16 + 5, 100},    {130, 53}, {63, 64}};
    for (auto kernel : kTransposeKernels) {
        if (!KernelSupported(kernel)) continue;
        UseKernel(kernel);
        for (auto [rows, columns] : sizes) {
            SCOPED_TRACE(::testing::Message() << "kernel " << static_cast<int>(kernel) << ", " << rows << " x "
                                              << columns);
            // Source rows are 3 bytes wider than the data and target rows 5 bytes wider. The 0xEE
            // filler in the target gaps must survive.
            std::vector<uint8_t> source(static_cast<size_t>(rows) * (columns + 3));
            for (auto& b : source) b = static_cast<uint8_t>(random());
            const ptrdiff_t targetStride = rows + 5;
            std::vector<uint8_t> target(static_cast<size_t>(columns) * targetStride, 0xEE);
            TransposeBytes(source.data(), columns + 3, rows, columns, target.data(), targetStride);
            for (int r = 0; r < columns; ++r) {
                for (int s = 0; s < targetStride; ++s) {
                    // Target row r is source column r. Bytes past `rows` in a target row are gap
                    // and keep 0xEE.
                    const uint8_t expected = s < rows ? source[static_cast<size_t>(s) * (columns + 3) + r] : 0xEE;
                    ASSERT_EQ(target[static_cast<size_t>(r) * targetStride + s], expected) << r << "," << s;
                }
            }
        }
    }
    UseBestKernels();
}

TEST(PageBuffer, NewBufferHasNoPlanes) {
    PageBuffer page;
    EXPECT_FALSE(page.HasPlanes());
    EXPECT_EQ(page.GetPlaneSize(), 0);
    // Without planes, the size mode still reads as full page and the shrink flag as off.
    EXPECT_EQ(page.GetSizeMode(), PageBuffer::eFullPage);
    EXPECT_FALSE(page.GetShrink());
    EXPECT_FALSE(page.Reset());
    EXPECT_FALSE(page.Free());
    const uint8_t pixel[3] = {};
    EXPECT_FALSE(page.AddLine(pixel, 3, Order::eBgr));
    // Indexes -1 and 3 are out of range. 0 to 2 give null too, because there are no planes.
    for (int i = -1; i <= 3; ++i) EXPECT_EQ(page.GetPlane(i), nullptr);
}

TEST(PageBuffer, SizeModesGiveTheirGeometry) {
    struct Case {
        int mode;
        bool result;
        int width, height, planeSize;
    };
    // Full page: 1248 × 1856 = 2,316,288 bytes per plane. Small page: 1100 × 1635 = 1,798,500.
    // Unknown modes get no planes.
    const Case cases[] = {
        {PageBuffer::eFullPage, true, 1248, 1856, 2316288},
        {PageBuffer::eSmallPage, true, 1100, 1635, 1798500},
        {2, false, 0, 0, 0},
        {-1, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        PageBuffer page;
        EXPECT_EQ(page.SetSizeMode(c.mode), c.result);
        // The mode is recorded even when SetSizeMode answers false.
        EXPECT_EQ(page.GetSizeMode(), c.mode);
        EXPECT_EQ(page.Width(), c.width);
        EXPECT_EQ(page.Height(), c.height);
        EXPECT_EQ(page.GetPlaneSize(), c.planeSize);
    }
}

TEST(PageBuffer, SameGeometryKeepsThePlanesAnotherReplacesThem) {
    PageBuffer page;
    ASSERT_TRUE(page.SetSizeMode(PageBuffer::eFullPage));
    const uint8_t* first = page.GetPlane(0);
    ASSERT_TRUE(page.SetSizeMode(PageBuffer::eFullPage));
    // The same geometry keeps the same plane memory rather than allocating new planes.
    EXPECT_EQ(page.GetPlane(0), first);
    ASSERT_TRUE(page.SetSizeMode(PageBuffer::eSmallPage));
    EXPECT_EQ(page.GetPlaneSize(), 1798500);
}

TEST(PageBuffer, FreeClearsSizesAndOrientation) {
    PageBuffer page;
    page.SetOrientation(PageBuffer::eLandscape, PageBuffer::eFlipped);
    page.SetShrink(true);
    ASSERT_TRUE(page.SetSizeMode(PageBuffer::eSmallPage));
    ASSERT_TRUE(page.Free());
    EXPECT_FALSE(page.HasPlanes());
    EXPECT_EQ(page.Width(), 0);
    EXPECT_EQ(page.GetPlaneSize(), 0);
    EXPECT_FALSE(page.IsLandscape());
    EXPECT_FALSE(page.IsFlipped());
    // The mode and the shrink flag belong to the PDEV's settings.
    EXPECT_EQ(page.GetSizeMode(), PageBuffer::eSmallPage);
    EXPECT_TRUE(page.GetShrink());
}

TEST(PageBuffer, AllocateRefusesEmptyAndOversizedDimensions) {
    PageBuffer page;
    // 32768 is one more than INT16_MAX, so it is refused while 32767 × 1 is accepted.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {32768, 1}}) EXPECT_FALSE(page.Allocate(w, h));
    EXPECT_FALSE(page.HasPlanes());
    EXPECT_TRUE(page.Allocate(32767, 1));
}

class AllocationFaults : public ::testing::Test {
protected:
    // Clears the faults even when an assertion ends the test early, so later tests allocate
    // normally.
    void TearDown() override { ClearPageAllocationFaults(); }
};

TEST_F(AllocationFaults, AFailedPlaneKeepsTheOldPlanes) {
    PageBuffer page;
    ASSERT_TRUE(page.Allocate(4, 3));
    page.Reset();
    const uint8_t* old = page.GetPlane(2);
    FailPageAllocationsAfter(1);  // the second new plane fails
    EXPECT_FALSE(page.Allocate(8, 8));
    EXPECT_EQ(page.GetPlane(2), old);
    // The old 4 × 3 planes stay, with 12 bytes each and width 4.
    EXPECT_EQ(page.GetPlaneSize(), 12);
    EXPECT_EQ(page.Width(), 4);
}

TEST_F(AllocationFaults, FirstDocumentWithoutMemoryHasNoPlanes) {
    PageBuffer page;
    FailPageAllocationsAfter(0);
    EXPECT_FALSE(page.SetSizeMode(PageBuffer::eFullPage));
    EXPECT_FALSE(page.HasPlanes());
    // Without planes, Reset and AddLine both answer false.
    EXPECT_FALSE(page.Reset());
    const uint8_t pixel[3] = {};
    EXPECT_FALSE(page.AddLine(pixel, 3, Order::eBgr));
}

TEST_F(AllocationFaults, LaterDocumentKeepsPlanesOnlyOfItsOwnGeometry) {
    PageBuffer page;
    ASSERT_TRUE(page.SetSizeMode(PageBuffer::eFullPage));
    FailPageAllocationsAfter(0);
    // Same geometry: the earlier document's planes serve again.
    EXPECT_TRUE(page.SetSizeMode(PageBuffer::eFullPage));
    EXPECT_TRUE(page.HasPlanes());
    // Another geometry: full-page planes behind a small-page header would
    // mislead the printer, so none are kept.
    EXPECT_FALSE(page.SetSizeMode(PageBuffer::eSmallPage));
    EXPECT_FALSE(page.HasPlanes());
}

}  // namespace
