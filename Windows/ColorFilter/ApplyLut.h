// Colour correction of pixels in place through a 17-point table by
// trilinear interpolation in whole numbers. For each pixel of bytes b0, b1,
// b2 and each output k: the grid cell is (b >> 4) and the weight (b & 15)
// sixteenths on every axis; a step between x and y with weight w is
// x + ((y - x) * w >> 4) with the shift rounding towards minus infinity;
// the eight corners are blended along byte 0, then byte 2, then byte 1. All
// three outputs come from the pixel as it was; bytes past the third of each
// pixel are left alone. These rules fix the output bytes exactly; every
// kernel below gives the same bytes.
#pragma once

#include <cstdint>

#include "Windows/ColorFilter/LutTable.h"

// Corrects byteCount / step pixels, step bytes apart (step >= 3).
void ApplyLut(const LutTable& table, uint8_t* pixels, unsigned byteCount, unsigned step);

// The same from the raw table bytes (3 x 17^3); builds the kernel layouts
// on each call, so it suits single calls, not a page of rows. Only a grid
// size of 17 is known; any other leaves the pixels alone.
void ApplyLut(const uint8_t* table, int gridSize, uint8_t* pixels, unsigned byteCount, unsigned step);

// The kernels, for tests and benchmarks: the portable one, and the SIMD
// ones that ApplyLut picks from at run time by what the processor has.
enum class LutKernel { ePortable, eSse2, eAvx2 };
bool LutKernelSupported(LutKernel kernel);
LutKernel BestLutKernel();
// Runs the given kernel; falls back to the portable one when unsupported.
void ApplyLutWith(LutKernel kernel, const LutTable& table, uint8_t* pixels, unsigned byteCount, unsigned step);
