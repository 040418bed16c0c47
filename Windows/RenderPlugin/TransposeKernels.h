// The vector kernels behind TransposeBytes. Each transposes the whole tiles
// of the source its vectors hold, and answers how many source columns it
// did; what is left goes to a narrower kernel and the plain loop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace TransposeKernels {

#if defined(__x86_64__)
// Tiles of 16 rows: 16, 32 or 64 columns.
int Sse2(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target, ptrdiff_t targetStride);
int Avx2(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target, ptrdiff_t targetStride);
int Avx512(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
           ptrdiff_t targetStride);
// Tiles of 64 rows and 16 columns.
int Avx512Tall(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
               ptrdiff_t targetStride);
#endif

}  // namespace TransposeKernels
