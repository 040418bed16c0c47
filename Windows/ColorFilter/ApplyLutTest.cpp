#include "Windows/ColorFilter/ApplyLut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Table = std::vector<uint8_t>;

// The interpolation written the plain way, with the floor of each step
// taken by division rather than by a shift, as the reference for the
// kernels.
int FloorDiv16(int v) { return v >= 0 ? v / 16 : -((-v + 15) / 16); }
int Step(int x, int y, int w) { return x + FloorDiv16((y - x) * w); }

void Reference(const Table& t, uint8_t* pixel) {
    const int i[3] = {pixel[0] / 16, pixel[1] / 16, pixel[2] / 16};
    const int w[3] = {pixel[0] % 16, pixel[1] % 16, pixel[2] % 16};
    int out[3];
    for (int k = 0; k < 3; ++k) {
        // Grid point (i0 + da, i1 + db, i2 + dc) of plane k is g[289 da + 17 db + dc].
        const uint8_t* g = t.data() + 4913 * k + 289 * i[0] + 17 * i[1] + i[2];
        const int a00 = Step(g[0], g[289], w[0]);
        const int a01 = Step(g[1], g[289 + 1], w[0]);
        const int a10 = Step(g[17], g[289 + 17], w[0]);
        const int a11 = Step(g[17 + 1], g[289 + 17 + 1], w[0]);
        out[k] = Step(Step(a00, a01, w[2]), Step(a10, a11, w[2]), w[1]);
    }
    for (int k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>(out[k]);
}

Table RandomTable(unsigned seed) {
    std::mt19937 random(seed);
    Table t(LutTable::kTableBytes);
    for (auto& b : t) b = static_cast<uint8_t>(random());
    return t;
}

// Grid points alternate between 0 and 255, so every step blends across the
// largest jump in both directions.
Table CheckerTable() {
    Table t(LutTable::kTableBytes);
    for (size_t i = 0; i < t.size(); ++i) t[i] = (i % 2) ? 255 : 0;
    return t;
}

// min(255, 16 a) in plane 0, 16 b in plane 1, 16 c in plane 2.
Table IdentityTable() {
    Table t(LutTable::kTableBytes);
    for (int a = 0; a < 17; ++a) {
        for (int b = 0; b < 17; ++b) {
            for (int c = 0; c < 17; ++c) {
                const int g[3] = {a, b, c};
                for (int k = 0; k < 3; ++k) t[4913 * k + 289 * a + 17 * b + c] = static_cast<uint8_t>(std::min(255, 16 * g[k]));
            }
        }
    }
    return t;
}

std::vector<LutKernel> Kernels() {
    std::vector<LutKernel> kernels;
    for (auto k : {LutKernel::ePortable, LutKernel::eSse2, LutKernel::eAvx2}) {
        if (LutKernelSupported(k)) kernels.push_back(k);
    }
    return kernels;
}

const char* Name(LutKernel k) {
    switch (k) {
    case LutKernel::ePortable: return "portable";
    case LutKernel::eSse2: return "sse2";
    case LutKernel::eAvx2: return "avx2";
    }
    return "?";
}

std::vector<uint8_t> Apply(LutKernel kernel, const Table& t, std::vector<uint8_t> pixels, unsigned step = 3) {
    const auto table = LutTable::Create(t.data(), t.size());
    EXPECT_TRUE(table);
    if (table) ApplyLutWith(kernel, *table, pixels.data(), static_cast<unsigned>(pixels.size()), step);
    return pixels;
}

TEST(ApplyLut, EveryColourMatchesTheReference) {
    const Table t = RandomTable(1);
    const size_t n = size_t{1} << 24;
    // Plain pointers in the loops over all 16.7 million colours: an indexing
    // call per byte made this test take most of the suite's time in the
    // unoptimised sanitizer builds.
    std::vector<uint8_t> all(3 * n);
    uint8_t* fill = all.data();
    for (size_t v = 0; v < n; ++v) {
        *fill++ = static_cast<uint8_t>(v >> 16);
        *fill++ = static_cast<uint8_t>(v >> 8);
        *fill++ = static_cast<uint8_t>(v);
    }
    std::vector<uint8_t> expected = all;
    uint8_t* const expectedEnd = expected.data() + expected.size();
    for (uint8_t* pixel = expected.data(); pixel != expectedEnd; pixel += 3) Reference(t, pixel);
    const auto table = LutTable::Create(t.data(), t.size());
    ASSERT_TRUE(table);
    for (auto kernel : Kernels()) {
        SCOPED_TRACE(Name(kernel));
        std::vector<uint8_t> pixels = all;
        // In page rows, as the plug-in passes them, so row ends are crossed.
        for (size_t at = 0; at < pixels.size(); at += 3744) {
            const auto bytes = static_cast<unsigned>(std::min<size_t>(3744, pixels.size() - at));
            ApplyLutWith(kernel, *table, pixels.data() + at, bytes, 3);
        }
        size_t wrong = 0;
        const uint8_t* want = expected.data();
        for (const uint8_t* got = pixels.data(); want != expectedEnd; ++got, ++want) wrong += *got != *want;
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(ApplyLut, ExtremeTablesMatchTheReference) {
    struct Case {
        const char* name;
        Table table;
    };
    const Case cases[] = {
        {"zeros", Table(LutTable::kTableBytes, 0)},
        {"full", Table(LutTable::kTableBytes, 255)},
        {"checker", CheckerTable()},
        {"random", RandomTable(99)},
    };
    std::mt19937 random(5);
    std::vector<uint8_t> pixels(3 * 300000);
    for (auto& b : pixels) b = static_cast<uint8_t>(random());
    for (const auto& c : cases) {
        std::vector<uint8_t> expected = pixels;
        for (size_t i = 0; i < expected.size(); i += 3) Reference(c.table, &expected[i]);
        for (auto kernel : Kernels()) {
            SCOPED_TRACE(testing::Message() << c.name << " " << Name(kernel));
            EXPECT_EQ(Apply(kernel, c.table, pixels), expected);
        }
    }
}

TEST(ApplyLut, FixturesThatTellTheRuleFromItsLookalikes) {
    // Along byte 2 before byte 1: the textbook order, a rounding division
    // or floating-point blending each give 1 here; the rule gives 0.
    Table axisOrder(LutTable::kTableBytes, 0);
    for (int k = 0; k < 3; ++k) {
        axisOrder[4913 * k + 289] = 1;  // T(1, 0, 0)
        axisOrder[4913 * k + 306] = 5;  // T(1, 1, 0)
    }
    // Plane 0 falls along byte 0 while plane 1 rises, so a byte written back
    // before the other outputs are worked out shows.
    Table crossed(LutTable::kTableBytes, 0);
    for (int a = 0; a < 17; ++a) {
        for (int bc = 0; bc < 289; ++bc) {
            crossed[289 * a + bc] = static_cast<uint8_t>(255 - std::min(255, 16 * a));
            crossed[4913 + 289 * a + bc] = static_cast<uint8_t>(std::min(255, 16 * a));
        }
    }
    // A step of minus one at half weight floors to minus one.
    Table downStep(LutTable::kTableBytes, 100);
    for (int k = 0; k < 3; ++k) downStep[4913 * k + 289] = 99;
    Table corner = RandomTable(3);

    struct Case {
        const char* name;
        const Table* table;
        std::vector<uint8_t> pixel, expected;
    };
    const Case cases[] = {
        {"axis order", &axisOrder, {15, 15, 9}, {0, 0, 0}},
        {"outputs from the pixel as it was", &crossed, {16, 0, 0}, {239, 16, 0}},
        {"floor of a negative step", &downStep, {8, 0, 0}, {99, 99, 99}},
        {"black takes the first grid point", &corner, {0, 0, 0}, {corner[0], corner[4913], corner[9826]}},
    };
    for (const auto& c : cases) {
        for (auto kernel : Kernels()) {
            SCOPED_TRACE(testing::Message() << c.name << " " << Name(kernel));
            EXPECT_EQ(Apply(kernel, *c.table, c.pixel), c.expected);
        }
    }
}

TEST(ApplyLut, IdentityTableKeepsAllButTheTopSixteenth) {
    const Table identity = IdentityTable();
    std::vector<uint8_t> pixels;
    for (int v = 0; v < 256; ++v) {
        pixels.insert(pixels.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2)});
    }
    auto expect = [](int v) { return v < 240 ? v : 240 + ((15 * (v - 240)) >> 4); };
    for (auto kernel : Kernels()) {
        SCOPED_TRACE(Name(kernel));
        const auto out = Apply(kernel, identity, pixels);
        for (int v = 0; v < 256; ++v) {
            ASSERT_EQ(out[3 * v], expect(v)) << v;
            ASSERT_EQ(out[3 * v + 1], expect(255 - v)) << v;
            ASSERT_EQ(out[3 * v + 2], expect(v / 2)) << v;
        }
        EXPECT_EQ(out[3 * 255], 254);
    }
}

TEST(ApplyLut, StepsOverExtraBytesAndStopsAtWholePixels) {
    const Table t = RandomTable(11);
    // Four-byte pixels keep their fourth byte; a trailing part pixel stays.
    std::vector<uint8_t> pixels = {10, 20, 30, 0xAB, 40, 50, 60, 0xCD, 70, 80, 90};
    std::vector<uint8_t> expected = pixels;
    Reference(t, &expected[0]);
    Reference(t, &expected[4]);
    for (auto kernel : Kernels()) {
        SCOPED_TRACE(Name(kernel));
        EXPECT_EQ(Apply(kernel, t, pixels, 4), expected);
    }
    // Three-byte pixels: 10 bytes are three pixels and one byte left alone.
    std::vector<uint8_t> row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE};
    std::vector<uint8_t> rowExpected = row;
    for (int i = 0; i < 9; i += 3) Reference(t, &rowExpected[i]);
    for (auto kernel : Kernels()) {
        SCOPED_TRACE(Name(kernel));
        EXPECT_EQ(Apply(kernel, t, row, 3), rowExpected);
    }
}

TEST(ApplyLut, RawTableFormNeedsSeventeenPoints) {
    const Table t = RandomTable(12);
    std::vector<uint8_t> pixel = {100, 150, 200};
    std::vector<uint8_t> expected = pixel;
    Reference(t, expected.data());
    std::vector<uint8_t> out = pixel;
    ApplyLut(t.data(), 17, out.data(), 3, 3);
    EXPECT_EQ(out, expected);
    out = pixel;
    ApplyLut(t.data(), 16, out.data(), 3, 3);
    EXPECT_EQ(out, pixel);
}

TEST(LutTable, RefusesAShortTableAndIgnoresBytesBeyondOne) {
    Table t = RandomTable(13);
    EXPECT_FALSE(LutTable::Create(t.data(), t.size() - 1));
    EXPECT_FALSE(LutTable::Create(nullptr, t.size()));
    t.push_back(7);
    const auto table = LutTable::Create(t.data(), t.size());
    ASSERT_TRUE(table);
    EXPECT_EQ(std::memcmp(table->Raw(), t.data(), LutTable::kTableBytes), 0);
    EXPECT_EQ(table->Point(2, 16, 16, 16), t[LutTable::kTableBytes - 1]);
}

}  // namespace
