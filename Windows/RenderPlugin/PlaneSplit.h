// Splits a row of 3-byte pixels into three ink rows: 255 minus byte k of
// each pixel goes to row k. The SSSE3 kernel does 16 pixels a step; which
// kernel runs is KernelChoice.h's.
#pragma once

#include <cstdint>

enum class SplitDirection { eForward, eBackward };

// Pixel j's ink goes to out[k][j] (forward) or out[k][-j] (backward: the
// row is written right to left from out[k]).
void SplitPixels(const uint8_t* pixels, int count, uint8_t* const out[3], SplitDirection direction);

enum class SplitKernel { ePortable, eSsse3 };
// The widest kernel this processor runs.
SplitKernel BestSplitKernel();
