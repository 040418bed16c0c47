// The ribbon gauge rule: how full the print pack is, as a step of a nine-step
// gauge from the prints remaining and the pack's capacity, the gauge picture
// of each step, and when the low-supply or empty warning shows. The driver's
// status page, the order dialog and the status monitor all show it so.
#pragma once

#include "Platform/base/WinTypes.h"

inline constexpr int kRibbonGaugeSteps = 9;  // steps 0 (empty) to 8 (full)

// The eighths of the pack left, rounded up: ceil(remaining * 100 / capacity *
// 8 / 100), evaluated in double precision in that order; 0 without a known
// capacity. More prints left than the pack holds show as a full pack.
int RibbonGaugeStep(unsigned remaining, unsigned capacity);

// The gauge picture of a step (0..8) in the language pack.
UINT RibbonGaugeBitmap(int step);

enum class RibbonWarning { eNone, eLow, eEmpty };

// Empty at 0 prints left; low at 1 to 5 whatever the pack, and at 6 to 15
// for a 40-print pack.
RibbonWarning RibbonWarningFor(unsigned remaining, unsigned capacity);
