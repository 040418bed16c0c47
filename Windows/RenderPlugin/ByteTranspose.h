// Transposes a block of bytes: row s of the source becomes column s of the
// target. Landscape pages arrive as plane columns; turning a block of them
// into whole runs of plane rows keeps the writes in cache. Vector kernels
// move 16 x 16 tiles, several side by side on wider vectors; which one runs
// is KernelChoice.h's.
#pragma once

#include <cstddef>
#include <cstdint>

// target[r * targetStride + s] = source[s * sourceStride + r] for s < rows,
// r < columns.
void TransposeBytes(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
                    ptrdiff_t targetStride);

// Each kernel runs where the processor has every narrower one.
enum class TransposeKernel { ePortable, eSse2, eAvx2, eAvx512 };
// The widest kernel this processor runs.
TransposeKernel BestTransposeKernel();
