// The AVX2 transpose kernel, compiled for AVX2 and chosen at run time on
// processors that have it: two 16 x 16 tiles side by side per vector.
#include <immintrin.h>

#include "Windows/RenderPlugin/TransposeKernels.h"
#include "Windows/RenderPlugin/TransposeTiles.h"

namespace {

// Two tiles side by side: lane l of vector i is target row 16 l + i.
struct Avx2Lanes {
    static constexpr int kRows = 16;
    static constexpr int kColumns = 32;
    using Vector = __m256i;
    static Vector Load(const uint8_t* p, ptrdiff_t) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static Vector UnpackLow(Vector x, Vector y) { return _mm256_unpacklo_epi8(x, y); }
    static Vector UnpackHigh(Vector x, Vector y) { return _mm256_unpackhi_epi8(x, y); }
    static void Store(Vector v, uint8_t* p, ptrdiff_t targetStride) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * targetStride), _mm256_extracti128_si256(v, 1));
    }
};

}  // namespace

namespace TransposeKernels {

int Avx2(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
         ptrdiff_t targetStride) {
    return TransposeTiles::TileColumns<Avx2Lanes>(source, sourceStride, rows, columns, target, targetStride);
}

}  // namespace TransposeKernels
