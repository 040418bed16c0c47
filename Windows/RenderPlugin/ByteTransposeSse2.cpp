// The SSE2 transpose kernel: one 16 x 16 tile per vector.
#include <emmintrin.h>

#include "Windows/RenderPlugin/TransposeKernels.h"
#include "Windows/RenderPlugin/TransposeTiles.h"

namespace {

// One tile in one vector per row: Load reads 16 bytes of one source row and Store writes 16 bytes
// of one target row, so the stride arguments go unused.
struct Sse2Lanes {
    static constexpr int kRows = 16;
    static constexpr int kColumns = 16;
    using Vector = __m128i;
    static Vector Load(const uint8_t* p, ptrdiff_t) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static Vector UnpackLow(Vector x, Vector y) { return _mm_unpacklo_epi8(x, y); }
    static Vector UnpackHigh(Vector x, Vector y) { return _mm_unpackhi_epi8(x, y); }
    static void Store(Vector v, uint8_t* p, ptrdiff_t) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};

}  // namespace

namespace TransposeKernels {

// The returned count is what WideTranspose adds to the columns done before the next, narrower
// kernel takes the rest.
int Sse2(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
         ptrdiff_t targetStride) {
    return TransposeTiles::TileColumns<Sse2Lanes>(source, sourceStride, rows, columns, target, targetStride);
}

}  // namespace TransposeKernels
