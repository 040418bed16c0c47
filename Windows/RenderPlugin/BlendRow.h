// The two blends of the bilinear resize as row operations, with SIMD
// kernels (which one runs is KernelChoice.h's): each output is
// (int)(a * wa + b * wb), each product rounded to double on its own and then
// summed, exactly as one scalar expression of doubles does it.
#pragma once

#include <cstdint>

// Where each target column of a horizontal resize takes its two source
// bytes and their weights: out[x] = (int)(s[left[x]] * wl[x] + s[right[x]] * wr[x]).
// For each run of 8 columns, `blockBase` is the first source byte of a
// 16-byte window holding all 16 bytes the run needs, at the window offsets
// in `blockControl` (8 left, then 8 right), or -1 when they do not fit one
// window inside the row.
struct ColumnMap {
    const int32_t* left;
    const int32_t* right;
    const double* wl;
    const double* wr;
    const int32_t* blockBase;
    const uint8_t* blockControl;  // 16 bytes per run
};

// Fills the run windows of `map` (whose arrays are writable) for the first
// `columns` columns of a row of `sourceWidth` bytes.
void MapColumnBlocks(int32_t* blockBase, uint8_t* blockControl, const int32_t* left, const int32_t* right,
                     int columns, int sourceWidth);

// One source row resized horizontally over `columns` target columns.
void ResampleRow(const uint8_t* source, const ColumnMap& map, int columns, uint8_t* out);

// The vertical blend of two resized rows: the same weights for every column.
void BlendUniform(const uint8_t* a, const uint8_t* b, double wa, double wb, int count, uint8_t* out);

// Each kernel runs where the processor has every narrower one.
enum class BlendKernel { ePortable, eSse2, eAvx2 };
// The widest kernel this processor runs.
BlendKernel BestBlendKernel();
