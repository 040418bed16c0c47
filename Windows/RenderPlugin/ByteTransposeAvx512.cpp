// The AVX-512 transpose kernels, compiled for AVX-512BW and chosen at run
// time on processors that have it: four 16 x 16 tiles per vector, side by
// side or one under the other.
#include <immintrin.h>

#include "Windows/RenderPlugin/TransposeKernels.h"
#include "Windows/RenderPlugin/TransposeTiles.h"

namespace {

// The zero-masked extract with every element kept is the plain extract;
// the compiler's plain form reads an undefined value that its own warning
// then flags.
template <int kLane>
__m128i Lane(__m512i v) {
    return _mm512_maskz_extracti32x4_epi32(static_cast<__mmask8>(0xF), v, kLane);
}

struct Avx512Unpacks {
    using Vector = __m512i;
    static Vector UnpackLow(Vector x, Vector y) { return _mm512_unpacklo_epi8(x, y); }
    static Vector UnpackHigh(Vector x, Vector y) { return _mm512_unpackhi_epi8(x, y); }
};

// Side by side: lane l of vector i is target row 16 l + i.
struct Avx512WideLanes : Avx512Unpacks {
    static constexpr int kRows = 16;
    static constexpr int kColumns = 64;
    static Vector Load(const uint8_t* p, ptrdiff_t) { return _mm512_loadu_si512(p); }
    static void Store(Vector v, uint8_t* p, ptrdiff_t targetStride) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Lane<0>(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * targetStride), Lane<1>(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32 * targetStride), Lane<2>(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48 * targetStride), Lane<3>(v));
    }
};

// One under the other: lane l of vector i holds source row 16 l + i, so a
// vector ends up as one whole 64-byte run of a target row and goes out in a
// single store.
struct Avx512TallLanes : Avx512Unpacks {
    static constexpr int kRows = 64;
    static constexpr int kColumns = 16;
    static Vector Load(const uint8_t* p, ptrdiff_t sourceStride) {
        const auto row = [p, sourceStride](int l) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * l * sourceStride));
        };
        Vector v = _mm512_castsi128_si512(row(0));
        v = _mm512_inserti32x4(v, row(1), 1);
        v = _mm512_inserti32x4(v, row(2), 2);
        return _mm512_inserti32x4(v, row(3), 3);
    }
    static void Store(Vector v, uint8_t* p, ptrdiff_t) { _mm512_storeu_si512(p, v); }
};

}  // namespace

namespace TransposeKernels {

int Avx512(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
           ptrdiff_t targetStride) {
    return TransposeTiles::TileColumns<Avx512WideLanes>(source, sourceStride, rows, columns, target, targetStride);
}

int Avx512Tall(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
               ptrdiff_t targetStride) {
    return TransposeTiles::TileColumns<Avx512TallLanes>(source, sourceStride, rows, columns, target, targetStride);
}

}  // namespace TransposeKernels
