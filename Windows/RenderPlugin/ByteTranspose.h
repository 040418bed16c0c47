// Transposes a block of bytes: row s of the source becomes column s of the
// target. Landscape pages arrive as plane columns; turning a block of them
// into whole runs of plane rows keeps the writes in cache. Processors with
// SSE2 move 16 x 16 tiles at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// target[r * targetStride + s] = source[s * sourceStride + r] for s < rows,
// r < columns.
void TransposeBytes(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
                    ptrdiff_t targetStride);

// For tests: a switch to the portable loop.
void UsePortableTranspose(bool portable);
