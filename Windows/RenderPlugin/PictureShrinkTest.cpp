/*
 * Checks the optimised resize and picture shrink byte for byte against a plain reference that
 * works each target pixel out alone, with the same double arithmetic and the same cuts to whole
 * bytes. Resize and shrink comparisons run once per blend kernel the processor supports, through
 * ForEachBlendKernel. The Shrink fixture fills a page's three planes with seeded random ink and
 * keeps copies in `original`, so in-place results can be compared with their inputs. Its TearDown
 * disarms any allocation failure so that one test's exhaustion cannot reach the next.
 */
#include "Windows/RenderPlugin/PictureShrink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Windows/RenderPlugin/KernelChoiceTesting.h"
#include "Windows/RenderPlugin/PageBuffer.h"
#include "Windows/RenderPlugin/PageMemoryTesting.h"

namespace {

// The resize written the plain way, one pixel at a time with the ratios
// worked out on the spot, as the reference for the optimised one.
uint8_t PlainHorizontal(const std::vector<uint8_t>& s, int sw, int r, int x, int dw) {
    const double ratio = static_cast<double>(sw) / dw;
    const double sx = x * ratio;
    const int i = static_cast<int>(sx);
    const double f = sx - i;
    const int right = i + 1 >= sw ? i : i + 1;
    // The left column weighs i + 1 - sx and the right one sx - i, and the sum is cut to a byte
    // through int. On the last source column both reads hit the same byte.
    return static_cast<uint8_t>(static_cast<int>(s[r * sw + i] * (i + 1 - sx) + s[r * sw + right] * f));
}

std::vector<uint8_t> PlainResize(const std::vector<uint8_t>& s, int sw, int sh, int dw, int dh) {
    std::vector<uint8_t> t(static_cast<size_t>(dw) * dh);
    const double ratio = static_cast<double>(sh) / dh;
    for (int y = 0; y < dh; ++y) {
        const double sy = y * ratio;
        const int r0 = static_cast<int>(sy);
        const double fy = sy - r0;
        // The last source row is paired with itself, so fy then only scales one row.
        const int r1 = r0 + 1 >= sh ? sh - 1 : r0 + 1;
        for (int x = 0; x < dw; ++x) {
            const uint8_t upper = PlainHorizontal(s, sw, r0, x, dw);
            const uint8_t lower = PlainHorizontal(s, sw, r1, x, dw);
            // The vertical step blends two rows that were already cut to bytes, then cuts again.
            // The product order follows BlendUniform's lower/upper arguments.
            t[y * dw + x] = static_cast<uint8_t>(static_cast<int>(lower * fy + upper * (r0 + 1 - sy)));
        }
    }
    return t;
}

// The shrunk plane: rows 37..1549 of the resized picture at row h - 1538 and
// column w - 1088, as much of each row as fits before the plane's edge.
std::vector<uint8_t> PlainShrink(const std::vector<uint8_t>& plane, int w, int h) {
    // For a 1248 x 1856 plane, resized row 37 lands on plane row 1856 - 1538 = 318 and column 1248
    // - 1088 = 160.
    const auto work = PlainResize(plane, w, h, 1100, 1607);
    std::vector<uint8_t> out(plane.size(), 0);
    for (int i = 0; i < 1513; ++i) {
        // Only 1088 of the 1100 resized columns are copied, because column w - 1088 + 1088 is
        // already the plane's right edge.
        for (int x = 0; x < 1088; ++x) out[(h - 1538 + i) * w + (w - 1088) + x] = work[(37 + i) * 1100 + x];
    }
    return out;
}

// Runs `check` once with each blend kernel this processor has.
template <class Check>
void ForEachBlendKernel(Check check) {
    for (auto [kernel, name] : {std::pair{BlendKernel::ePortable, "portable"}, {BlendKernel::eSse2, "sse2"},
                                {BlendKernel::eAvx2, "avx2"}}) {
        // A kernel this processor lacks is skipped rather than failed, so a machine without AVX2
        // runs two passes.
        if (!KernelSupported(kernel)) continue;
        SCOPED_TRACE(name);
        UseKernel(kernel);
        check();
    }
    // Restores the default choice so later tests do not inherit the last kernel forced here.
    UseBestKernels();
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

TEST(ResizeBilinear, MatchesThePlainFormulaForAnySizes) {
    struct Case {
        int sw, sh, dw, dh;
    };
    // Strong reductions put a run's bytes further apart than one window.
    const Case cases[] = {{37, 23, 20, 11}, {20, 11, 37, 23}, {1, 1, 5, 3},        {9, 1, 4, 1},
                          {9, 1, 40, 1},    {400, 7, 17, 3},  {1248, 40, 1100, 35}};
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        const auto source = RandomBytes(static_cast<size_t>(c.sw) * c.sh, seed++);
        const auto expected = PlainResize(source, c.sw, c.sh, c.dw, c.dh);
        ForEachBlendKernel([&] {
            // 0xEE in every byte makes any target byte the resize leaves unwritten show up as a
            // mismatch.
            std::vector<uint8_t> target(static_cast<size_t>(c.dw) * c.dh, 0xEE);
            ASSERT_TRUE(ResizeBilinear(source.data(), c.sw, c.sh, target.data(), c.dw, c.dh));
            EXPECT_EQ(target, expected);
        });
    }
}

TEST(ResizeBilinear, RefusesMissingBuffersAndEmptySizes) {
    uint8_t byte = 0;
    EXPECT_FALSE(ResizeBilinear(nullptr, 1, 1, &byte, 1, 1));
    EXPECT_FALSE(ResizeBilinear(&byte, 1, 1, nullptr, 1, 1));
    EXPECT_FALSE(ResizeBilinear(&byte, 0, 1, &byte, 1, 1));
    EXPECT_FALSE(ResizeBilinear(&byte, 1, 1, &byte, 1, 0));
}

TEST(ResizeBilinear, FirstPixelsOfAFullPlane) {
    // Rows 0..3 and columns 0..3 of the source carry distinct values.
    std::vector<uint8_t> source(1248 * 1856, 0);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) source[r * 1248 + c] = static_cast<uint8_t>(40 * r + 10 * c + 7);
    }
    std::vector<uint8_t> target(1100 * 1607);
    ASSERT_TRUE(ResizeBilinear(source.data(), 1248, 1856, target.data(), 1100, 1607));
    // At column 0, sx = 0, so the left weight is 1 and the right weight is 0, and the byte passes
    // through unchanged.
    EXPECT_EQ(target[0], source[0]);
    // Column 1 blends source columns 1 and 2 with f = 0.13454...
    const double f = 1248.0 / 1100.0 - 1;
    EXPECT_NEAR(f, 0.13454, 1e-5);
    EXPECT_EQ(target[1], static_cast<int>(source[1] * (1 - f) + source[2] * f));
    // Row 1 blends source rows 1 and 2 (column 0) with fy = 0.15495...
    const double fy = 1856.0 / 1607.0 - 1;
    EXPECT_NEAR(fy, 0.15495, 1e-5);
    // At column 0 the horizontal step is the identity, so row 1 (sy = 1.15495..., r0 = 1, r1 = 2)
    // reads the source rows directly.
    EXPECT_EQ(target[1100], static_cast<int>(source[2 * 1248] * fy + source[1248] * (1 - fy)));
}

TEST(InterpolateRow, ResizesOneSourceRow) {
    const auto source = RandomBytes(1248 * 3, 7);
    std::vector<uint8_t> row(1100);
    InterpolateRow(source.data(), 1248, 2, 1100, row.data());
    // Source row 2 is the last of three rows, so the row offset reaches the end of the source.
    for (int x = 0; x < 1100; ++x) ASSERT_EQ(row[x], PlainHorizontal(source, 1248, 2, x, 1100)) << x;
}

class Shrink : public ::testing::Test {
protected:
    void TearDown() override { ClearPageAllocationFaults(); }

    // A page whose planes hold random ink.
    void Fill(int mode) {
        ASSERT_TRUE(page.SetSizeMode(mode));
        for (int p = 0; p < 3; ++p) {
            const auto bytes = RandomBytes(static_cast<size_t>(page.GetPlaneSize()), 100 + p);
            std::memcpy(page.GetPlane(p), bytes.data(), bytes.size());
            original[p] = bytes;
        }
    }
    std::vector<uint8_t> Plane(int p) const {
        return {page.GetPlane(p), page.GetPlane(p) + page.GetPlaneSize()};
    }

    PageBuffer page;
    std::vector<uint8_t> original[3];
};

TEST_F(Shrink, EachPlaneEqualsThePlainShrink) {
    // Each mode's expected planes are worked out once. The originals are copied back before every
    // kernel pass, because the shrink overwrites the planes.
    for (int mode : {PageBuffer::eFullPage, PageBuffer::eSmallPage}) {
        SCOPED_TRACE(mode);
        Fill(mode);
        std::vector<uint8_t> expected[3];
        for (int p = 0; p < 3; ++p) expected[p] = PlainShrink(original[p], page.Width(), page.Height());
        ForEachBlendKernel([&] {
            for (int p = 0; p < 3; ++p) std::memcpy(page.GetPlane(p), original[p].data(), original[p].size());
            ASSERT_TRUE(page.ShrinkPlanes());
            for (int p = 0; p < 3; ++p) EXPECT_EQ(Plane(p), expected[p]) << "plane " << p;
        });
    }
}

TEST_F(Shrink, LeavesTheBorderBlank) {
    ASSERT_TRUE(page.SetSizeMode(PageBuffer::eFullPage));
    for (int p = 0; p < 3; ++p) std::memset(page.GetPlane(p), 200, static_cast<size_t>(page.GetPlaneSize()));
    ASSERT_TRUE(page.ShrinkPlanes());
    const uint8_t* cyan = page.GetPlane(0);
    size_t inked = 0;
    for (int r = 0; r < 1856; ++r) {
        for (int c = 0; c < 1248; ++c) {
            // The pasted picture covers plane rows 318..1830 (318 + 1513 - 1) and every column
            // from 160 to the right edge. All other bytes must be zero.
            const bool inside = r >= 318 && r <= 1830 && c >= 160;
            if (inside) {
                ASSERT_EQ(cyan[r * 1248 + c], 200) << r << "," << c;
                ++inked;
            } else {
                ASSERT_EQ(cyan[r * 1248 + c], 0) << r << "," << c;
            }
        }
    }
    // 1513 rows of 1088 columns each.
    EXPECT_EQ(inked, 1513u * 1088u);
}

TEST_F(Shrink, SinglePlaneShrinksAlone) {
    Fill(PageBuffer::eFullPage);
    ASSERT_TRUE(page.ShrinkPlane(1));
    // Shrinking plane 1 alone leaves plane 0 byte for byte as filled. Index 3 names no plane and
    // is refused.
    EXPECT_EQ(Plane(0), original[0]);
    EXPECT_EQ(Plane(1), PlainShrink(original[1], 1248, 1856));
    EXPECT_FALSE(page.ShrinkPlane(3));
}

TEST_F(Shrink, WithoutMemoryNoPlaneChanges) {
    Fill(PageBuffer::eFullPage);
    // With zero allocations allowed, both the three-plane and single-plane shrinks fail before
    // touching any plane.
    FailPageAllocationsAfter(0);
    EXPECT_FALSE(page.ShrinkPlanes());
    EXPECT_FALSE(page.ShrinkPlane(0));
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Plane(p), original[p]);
}

TEST_F(Shrink, RefusesPlanesTooSmallForThePicture) {
    PageBuffer small;
    EXPECT_FALSE(small.ShrinkPlanes());  // no planes
    // Width 1087 is one below the 1088 columns the picture needs from the right edge, and height
    // 1537 is one below the 1538 rows it needs from the bottom.
    ASSERT_TRUE(small.Allocate(1087, 2000));
    EXPECT_FALSE(small.ShrinkPlanes());
    ASSERT_TRUE(small.Allocate(1248, 1537));
    EXPECT_FALSE(small.ShrinkPlanes());
}

}  // namespace
