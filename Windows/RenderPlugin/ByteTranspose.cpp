// Byte transpose: a portable loop and 16 x 16 tiles of SSE2 unpacks.
#include "Windows/RenderPlugin/ByteTranspose.h"

#include <atomic>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

std::atomic<bool> g_portable{false};

void PortableTranspose(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
                       ptrdiff_t targetStride) {
    for (int s = 0; s < rows; ++s) {
        const uint8_t* in = source + s * sourceStride;
        uint8_t* out = target + s;
        for (int r = 0; r < columns; ++r) out[r * targetStride] = in[r];
    }
}

#if defined(__x86_64__)

// One 16 x 16 tile. Interleaving vector i with vector i + 8, byte by byte,
// rotates each element's 4-bit row and column indices, taken together as
// one 8-bit index, left by one bit; four rounds swap row and column.
void TransposeTile(const uint8_t* source, ptrdiff_t sourceStride, uint8_t* target, ptrdiff_t targetStride) {
    __m128i a[16];
    __m128i b[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * sourceStride));
#pragma GCC unroll 2
    for (int round = 0; round < 2; ++round) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            b[2 * i] = _mm_unpacklo_epi8(a[i], a[i + 8]);
            b[2 * i + 1] = _mm_unpackhi_epi8(a[i], a[i + 8]);
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            a[2 * i] = _mm_unpacklo_epi8(b[i], b[i + 8]);
            a[2 * i + 1] = _mm_unpackhi_epi8(b[i], b[i + 8]);
        }
    }
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i * targetStride), a[i]);
}

// Whole tiles, a target row's tiles one after another so that its bytes
// are written while its cache lines are at hand; the edges go the plain way.
__attribute__((target("prfchw"))) void TiledTranspose(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
                    ptrdiff_t targetStride) {
    const int fullRows = rows & ~15;
    const int fullColumns = columns & ~15;
    for (int r = 0; r < fullColumns; r += 16) {
        // The next tiles' target rows, asked for ahead and for writing: their
        // cache lines are a whole stride apart, which the processor does not
        // foresee. (A processor without the write hint takes it as a no-op.)
        if (r + 32 <= columns) {
            for (int i = 0; i < 16; ++i) {
                __builtin_prefetch(target + (r + 16 + i) * targetStride, 1);
            }
        }
        for (int s = 0; s < fullRows; s += 16) {
            TransposeTile(source + s * sourceStride + r, sourceStride, target + r * targetStride + s, targetStride);
        }
    }
    PortableTranspose(source + fullColumns, sourceStride, fullRows, columns - fullColumns,
                      target + fullColumns * targetStride, targetStride);
    PortableTranspose(source + fullRows * sourceStride, sourceStride, rows - fullRows, columns, target + fullRows,
                      targetStride);
}

#endif

}  // namespace

void UsePortableTranspose(bool portable) { g_portable.store(portable); }

void TransposeBytes(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
                    ptrdiff_t targetStride) {
    if (rows <= 0 || columns <= 0) return;
#if defined(__x86_64__)
    if (!g_portable.load(std::memory_order_relaxed)) {
        TiledTranspose(source, sourceStride, rows, columns, target, targetStride);
        return;
    }
#endif
    PortableTranspose(source, sourceStride, rows, columns, target, targetStride);
}
