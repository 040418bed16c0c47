/*
 * Tests for DevmodeBytes. Each test builds DEVMODE bytes by hand with the helpers below, then
 * checks what ParseDevmode keeps, refuses or turns back into bytes, and what MergeDevmode takes
 * from a change. Public parts that are shorter or longer than the platform's are covered, and so
 * are sizes that reach past the buffer.
 */
#include "Platform/print/DevmodeBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Lays out the byte form a document stores: the first dmSize bytes of `dm`, then `extra`, with
// dmDriverExtra set to extra's count so that ParseDevmode finds the driver bytes right after the
// public part.
std::vector<uint8_t> Bytes(DEVMODEW dm, std::vector<uint8_t> extra) {
    dm.dmDriverExtra = static_cast<WORD>(extra.size());
    std::vector<uint8_t> out(dm.dmSize + extra.size());
    std::memcpy(out.data(), &dm, dm.dmSize);
    if (!extra.empty()) std::memcpy(out.data() + dm.dmSize, extra.data(), extra.size());
    return out;
}

// A public part at full size that flags only orientation and copies in dmFields, so a merge takes
// just those two.
DEVMODEW Landscape(SHORT copies) {
    DEVMODEW dm{};
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_ORIENTATION | DM_COPIES;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmCopies = copies;
    return dm;
}

}  // namespace

TEST(DevmodeBytes, RoundTripKeepsThePublicPartAndTheDriversBytes) {
    const auto bytes = Bytes(Landscape(3), {1, 2, 3, 4, 5});
    auto parsed = ParseDevmode(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->publicPart.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(parsed->publicPart.dmCopies, 3);
    EXPECT_EQ(parsed->driverExtra, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(DevmodeToBytes(*parsed), bytes);
}

TEST(DevmodeBytes, ShortAndLongPublicParts) {
    // An older, shorter public part: the members it lacks keep the defaults.
    DEVMODEW old = Landscape(2);
    // The public part now ends right after dmCopies. dmYResolution lies past that end, so it keeps
    // the default of 300 from DefaultPrinterDevmode.
    old.dmSize = offsetof(DEVMODEW, dmCopies) + sizeof(SHORT);
    auto parsed = ParseDevmode(Bytes(old, {9}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->publicPart.dmCopies, 2);
    EXPECT_EQ(parsed->publicPart.dmSize, sizeof(DEVMODEW));
    EXPECT_EQ(parsed->publicPart.dmYResolution, 300);
    EXPECT_EQ(parsed->driverExtra, std::vector<uint8_t>{9});

    // A newer, longer one: its driver bytes still start after its own size.
    std::vector<uint8_t> newer(sizeof(DEVMODEW) + 16 + 2, 0xEE);
    DEVMODEW dm = Landscape(1);
    dm.dmSize = sizeof(DEVMODEW) + 16;
    dm.dmDriverExtra = 2;
    std::memcpy(newer.data(), &dm, sizeof dm);
    newer[newer.size() - 2] = 7;
    newer[newer.size() - 1] = 8;
    parsed = ParseDevmode(newer);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->driverExtra, (std::vector<uint8_t>{7, 8}));
}

TEST(DevmodeBytes, MalformedSizesAreRefused) {
    const auto good = Bytes(Landscape(1), {1, 2, 3});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // 70 bytes stop short of the end of dmFields, below the minimum ParseDevmode accepts.
    cases.push_back({"cut before dmFields", std::vector<uint8_t>(good.begin(), good.begin() + 70)});
    cases.push_back({"driver bytes cut", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    auto tiny = good;
    // dmSize is rewritten to 10, with 10 as its low byte and 0 as its high byte, which is below
    // the minimum public size.
    tiny[offsetof(DEVMODEW, dmSize)] = 10;
    tiny[offsetof(DEVMODEW, dmSize) + 1] = 0;
    cases.push_back({"dmSize too small", tiny});
    auto huge = good;
    // dmDriverExtra becomes 0xFFFF (65535). That is over the 16 KB cap and also past the end of
    // the buffer, so it is refused either way.
    huge[offsetof(DEVMODEW, dmDriverExtra)] = 0xFF;
    huge[offsetof(DEVMODEW, dmDriverExtra) + 1] = 0xFF;
    cases.push_back({"dmDriverExtra past the end", huge});
    // The case name goes into the failure message, so a failing case can be told apart.
    for (const auto& c : cases) EXPECT_FALSE(ParseDevmode(c.bytes)) << c.what;
}

TEST(DevmodeBytes, MergeTakesOnlyTheFieldsTheChangeSets) {
    // The base has four copies, landscape, colour and three driver bytes. The first change flags
    // only DM_ORIENTATION.
    SplitDevmode base{Landscape(4), {1, 1, 1}};
    base.publicPart.dmColor = DMCOLOR_COLOR;
    DEVMODEW change{};
    change.dmSize = sizeof change;
    change.dmFields = DM_ORIENTATION;
    change.dmOrientation = DMORIENT_PORTRAIT;
    change.dmCopies = 1;  // not in dmFields: ignored
    change.dmColor = DMCOLOR_MONOCHROME;
    // An empty driverExtra in the change keeps the base's driver bytes, and unflagged members
    // (copies, colour) keep the base's values.
    SplitDevmode merged = MergeDevmode(base, SplitDevmode{change, {}});
    EXPECT_EQ(merged.publicPart.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(merged.publicPart.dmCopies, 4);
    EXPECT_EQ(merged.publicPart.dmColor, DMCOLOR_COLOR);
    EXPECT_EQ(merged.driverExtra, (std::vector<uint8_t>{1, 1, 1}));

    change.dmFields = DM_COPIES;
    change.dmCopies = 2;
    // A change with driver bytes replaces the base's, and dmDriverExtra follows their count (2).
    merged = MergeDevmode(base, SplitDevmode{change, {5, 6}});
    EXPECT_EQ(merged.publicPart.dmCopies, 2);
    EXPECT_EQ(merged.driverExtra, (std::vector<uint8_t>{5, 6}));
    EXPECT_EQ(merged.publicPart.dmDriverExtra, 2);
}
