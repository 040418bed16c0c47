// The tables installed with the system, through the filter's interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Windows/ColorFilter/ApplyLut.h"

namespace {

std::shared_ptr<const LutTable> Shipped(const std::string& name) {
    std::ifstream in(std::string(QRN_DATA_DIR) + "/" + name, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size(), LutTable::kTableBytes) << name;
    return LutTable::Create(bytes.data(), bytes.size());
}

TEST(ShippedTables, GreyscaleTableGivesGreyAndKeepsGreys) {
    const auto gray = Shipped("QRNgray.tli");
    ASSERT_TRUE(gray);
    std::mt19937 random(8);
    std::vector<uint8_t> pixels(3 * 100000);
    for (auto& b : pixels) b = static_cast<uint8_t>(random());
    ApplyLut(*gray, pixels.data(), static_cast<unsigned>(pixels.size()), 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        ASSERT_EQ(pixels[i], pixels[i + 1]) << i;
        ASSERT_EQ(pixels[i], pixels[i + 2]) << i;
    }
    // A grey keeps its level: exactly on the grid, and between grid points
    // within what the interpolation's whole-number steps lose.
    for (int v = 0; v < 256; ++v) {
        uint8_t pixel[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
        ApplyLut(*gray, pixel, 3, 3);
        if (v % 16 == 0) {
            ASSERT_EQ(pixel[0], v);
        }
        ASSERT_LE(std::abs(pixel[0] - v), 3) << v;
    }
}

TEST(ShippedTables, ColourTablesOfTheNeutralHeadKeepGreysNeutral) {
    for (const char* name : {"QRNnatK1.tli", "QRNvivK1.tli"}) {
        SCOPED_TRACE(name);
        const auto table = Shipped(name);
        ASSERT_TRUE(table);
        // Exactly on the grid; between grid points the cell's corners are
        // colours, and the whole-number steps leave a trace of them.
        for (int v = 0; v < 256; ++v) {
            uint8_t pixel[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
            ApplyLut(*table, pixel, 3, 3);
            const int spread = std::max({pixel[0], pixel[1], pixel[2]}) - std::min({pixel[0], pixel[1], pixel[2]});
            ASSERT_LE(spread, v % 16 == 0 ? 0 : 2) << v;
        }
        // Black and white stay black and white.
        uint8_t ends[6] = {0, 0, 0, 255, 255, 255};
        ApplyLut(*table, ends, 6, 3);
        EXPECT_EQ(ends[0], 0);
        EXPECT_GE(ends[3], 254);
    }
    for (const char* name : {"QRNnatK2.tli", "QRNvivK2.tli"}) EXPECT_TRUE(Shipped(name)) << name;
}

}  // namespace
