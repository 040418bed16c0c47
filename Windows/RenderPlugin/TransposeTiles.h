// The tile loop shared by the vector transpose kernels. One vector holds
// `V::kLanes` 16-byte lanes, each a row of its own 16 x 16 tile, so one
// unpack works on all of them and a wider vector takes fewer instructions
// for the same bytes. The lanes' tiles lie side by side along the source
// rows (a wide tile: 16 rows, 16 kLanes columns) or one under the other (a
// tall tile: 16 kLanes rows, 16 columns, whose target rows come out whole
// in one vector). Each kernel file instantiates it with its own lane type,
// compiled for its instruction set; this header must stay free of anything
// but intrinsics so that no shared inline code is compiled for a processor
// that may not have it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace TransposeTiles {

// One tile. Interleaving vector i with vector i + 8, byte by byte, rotates
// each element's 4-bit row and column indices, taken together as one 8-bit
// index, left by one bit; four rounds swap row and column in every lane.
template <class V>
inline void Tile(const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target, ptrdiff_t targetStride) {
    typename V::Vector a[16];
    typename V::Vector b[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) a[i] = V::Load(source + i * sourceStride, sourceStride);
#pragma GCC unroll 2
    for (int round = 0; round < 2; ++round) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            b[2 * i] = V::UnpackLow(a[i], a[i + 8]);
            b[2 * i + 1] = V::UnpackHigh(a[i], a[i + 8]);
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            a[2 * i] = V::UnpackLow(b[i], b[i + 8]);
            a[2 * i + 1] = V::UnpackHigh(b[i], b[i + 8]);
        }
    }
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) V::Store(a[i], target + i * targetStride, targetStride);
}

// Every whole tile of the first `rows / kRows * kRows` source rows and
// `columns / kColumns * kColumns` source columns, a target row's tiles one
// after another so that its bytes are written while its cache lines are at
// hand. Answers the source columns done; the rest is the caller's.
template <class V>
inline int TileColumns(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
                       ptrdiff_t targetStride) {
    constexpr int kWide = V::kColumns;
    const int fullRows = rows / V::kRows * V::kRows;
    const int done = columns / kWide * kWide;
    for (int r = 0; r < done; r += kWide) {
        // The target rows of a group further on, asked for ahead into the
        // second-level cache: their cache lines are a whole stride apart,
        // which the processor does not foresee, and more of them can be on
        // their way there than into the first level. Both ends of each
        // row's run: it may start in a line an earlier block already wrote
        // and end in a new one.
        constexpr int kAhead = kWide > 64 ? kWide : 64;
        if (fullRows > 0 && r + kAhead + kWide <= columns) {
            for (int i = 0; i < kWide; ++i) {
                const uint8_t* run = target + (r + kAhead + i) * targetStride;
                __builtin_prefetch(run, 0, 1);
                __builtin_prefetch(run + fullRows - 1, 0, 1);
            }
        }
        for (int s = 0; s < fullRows; s += V::kRows) {
            Tile<V>(source + s * sourceStride + r, sourceStride, target + r * targetStride + s, targetStride);
        }
    }
    return done;
}

}  // namespace TransposeTiles
