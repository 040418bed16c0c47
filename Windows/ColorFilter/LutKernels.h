// The interpolation kernels behind ApplyLut; each corrects `count` pixels
// `step` bytes apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Windows/ColorFilter/LutTable.h"

namespace LutKernels {

void Portable(const LutTable& table, uint8_t* pixels, size_t count, size_t step);
#if defined(__x86_64__)
void Sse2(const LutTable& table, uint8_t* pixels, size_t count, size_t step);
void Avx2(const LutTable& table, uint8_t* pixels, size_t count, size_t step);
#endif

}  // namespace LutKernels
