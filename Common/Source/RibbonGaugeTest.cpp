#include "Common/Headers/RibbonGauge.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Case {
    unsigned remaining;
    unsigned capacity;
    int step;
    UINT bitmap;
    RibbonWarning warning;
};

// The capacity codes give 40, 10 and 20 prints per pack, or 0 when unknown.
const Case kCases[] = {
    {40, 40, 8, 139, RibbonWarning::eNone},  {39, 40, 8, 139, RibbonWarning::eNone},
    {35, 40, 7, 138, RibbonWarning::eNone},  {16, 40, 4, 143, RibbonWarning::eNone},
    {15, 40, 3, 142, RibbonWarning::eLow},   {6, 40, 2, 141, RibbonWarning::eLow},
    {1, 40, 1, 140, RibbonWarning::eLow},    {0, 40, 0, 146, RibbonWarning::eEmpty},
    {15, 20, 6, 145, RibbonWarning::eNone},  {6, 20, 3, 142, RibbonWarning::eNone},
    {5, 20, 2, 141, RibbonWarning::eLow},    {20, 20, 8, 139, RibbonWarning::eNone},
    {5, 10, 4, 143, RibbonWarning::eLow},    {10, 10, 8, 139, RibbonWarning::eNone},
    {6, 10, 5, 144, RibbonWarning::eNone},   {0, 10, 0, 146, RibbonWarning::eEmpty},
    // No known capacity: the gauge is empty whatever is left; the warning follows the count.
    {30, 0, 0, 146, RibbonWarning::eNone},   {3, 0, 0, 146, RibbonWarning::eLow},
    {0, 0, 0, 146, RibbonWarning::eEmpty},
    // More left than the pack holds shows a full pack.
    {120, 40, 8, 139, RibbonWarning::eNone}, {65535, 10, 8, 139, RibbonWarning::eNone},
};

TEST(RibbonGauge, StepPictureAndWarningByTheRule) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.remaining << " of " << c.capacity);
        EXPECT_EQ(RibbonGaugeStep(c.remaining, c.capacity), c.step);
        EXPECT_EQ(RibbonGaugeBitmap(RibbonGaugeStep(c.remaining, c.capacity)), c.bitmap);
        EXPECT_EQ(RibbonWarningFor(c.remaining, c.capacity), c.warning);
    }
}

// The rule's double expression is the eighths left, rounded up, for every
// count a pack of the printer can report.
TEST(RibbonGauge, StepIsTheEighthsLeftRoundedUp) {
    for (unsigned capacity : {10u, 20u, 40u})
        for (unsigned remaining = 0; remaining <= capacity; ++remaining)
            EXPECT_EQ(RibbonGaugeStep(remaining, capacity), static_cast<int>((8 * remaining + capacity - 1) / capacity))
                << remaining << " of " << capacity;
}

TEST(RibbonGauge, PicturesOfEveryStep) {
    const UINT expected[] = {146, 140, 141, 142, 143, 144, 145, 138, 139};
    for (int step = 0; step < kRibbonGaugeSteps; ++step) EXPECT_EQ(RibbonGaugeBitmap(step), expected[step]);
    EXPECT_EQ(RibbonGaugeBitmap(-1), 146u);
    EXPECT_EQ(RibbonGaugeBitmap(9), 139u);
}

}  // namespace
