// The ribbon gauge rule.
#include "Common/Headers/RibbonGauge.h"

#include <cmath>

namespace {

constexpr UINT kGaugeBitmaps[kRibbonGaugeSteps] = {146, 140, 141, 142, 143, 144, 145, 138, 139};

}  // namespace

int RibbonGaugeStep(unsigned remaining, unsigned capacity) {
    if (capacity == 0) return 0;
    // This order of operations is the rule; reordering it changes the step
    // for some counts through rounding.
    const double step = std::ceil(remaining * 100.0 / capacity * 8.0 * 0.01);
    return step >= kRibbonGaugeSteps - 1 ? kRibbonGaugeSteps - 1 : static_cast<int>(step);
}

UINT RibbonGaugeBitmap(int step) {
    if (step < 0) step = 0;
    if (step >= kRibbonGaugeSteps) step = kRibbonGaugeSteps - 1;
    return kGaugeBitmaps[step];
}

RibbonWarning RibbonWarningFor(unsigned remaining, unsigned capacity) {
    if (remaining == 0) return RibbonWarning::eEmpty;
    if (remaining <= 5 || (remaining <= 15 && capacity == 40)) return RibbonWarning::eLow;
    return RibbonWarning::eNone;
}
