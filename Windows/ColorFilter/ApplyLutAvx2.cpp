// The AVX2 kernel, chosen at run time on processors that have it: two pixels
// per step, one in each 128-bit half. Each step of the blend is a
// multiply-add of byte pairs, x * (16 - w) + y * w, shifted right by 4,
// which equals x + ((y - x) * w >> 4) with the floor because 16 x is a whole
// multiple of 16.
#include <immintrin.h>

#include "Windows/ColorFilter/LutKernels.h"

namespace {

struct PairWeights {
    alignas(16) int8_t w[16][16];
};

constexpr PairWeights MakePairWeights() {
    PairWeights t{};
    for (int w = 0; w < 16; ++w) {
        for (int pair = 0; pair < 8; ++pair) {
            t.w[w][2 * pair] = static_cast<int8_t>(16 - w);
            t.w[w][2 * pair + 1] = static_cast<int8_t>(w);
        }
    }
    return t;
}

constexpr PairWeights kPairWeights = MakePairWeights();

#define QRN_AVX2 __attribute__((target("avx2")))

QRN_AVX2 inline __m256i Load2(const void* low, const void* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

QRN_AVX2 inline __m256i Weights2(int low, int high) {
    return Load2(kPairWeights.w[low & 15], kPairWeights.w[high & 15]);
}

// One blend step on byte pairs: (x * (16 - w) + y * w) >> 4 in 16-bit lanes.
QRN_AVX2 inline __m256i Blend(__m256i pairs, __m256i weights) {
    return _mm256_srli_epi16(_mm256_maddubs_epi16(pairs, weights), 4);
}

// Pairs each of the first four bytes of both 8-byte groups with the byte
// four places on: x0 y0 x1 y1 x2 y2 x3 y3 in each group.
QRN_AVX2 inline __m256i Interleave(__m256i bytes) {
    const __m256i order = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,  //
                                           0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    return _mm256_shuffle_epi8(bytes, order);
}

struct Pixel {
    int b0, b1, b2;
    const LutTable::Pairs* base;
};

inline Pixel Read(const uint8_t* p, const LutTable::Pairs* pairs) {
    const int b0 = p[0];
    const int b1 = p[1];
    const int b2 = p[2];
    return {b0, b1, b2, pairs + ((b0 >> 4) * 289 + (b1 >> 4) * 17 + (b2 >> 4))};
}

// The corrected bytes of two pixels, three in the low bytes of each half.
QRN_AVX2 inline __m256i Correct(const Pixel& p, const Pixel& q) {
    const __m256i w0 = Weights2(p.b0, q.b0);
    // Corners along byte 0, grid points c and c + 1 of rows b and b + 1.
    const __m256i a0 = Blend(Load2(p.base, q.base), w0);            // A00 | A01
    const __m256i a1 = Blend(Load2(p.base + 17, q.base + 17), w0);  // A10 | A11
    const __m256i b = Blend(Interleave(_mm256_packus_epi16(a0, a1)), Weights2(p.b2, q.b2));  // B0 | B1
    const __m256i r = Blend(Interleave(_mm256_packus_epi16(b, b)), Weights2(p.b1, q.b1));
    return _mm256_packus_epi16(r, r);
}

inline void Store(uint8_t* p, uint32_t bytes) {
    p[0] = static_cast<uint8_t>(bytes);
    p[1] = static_cast<uint8_t>(bytes >> 8);
    p[2] = static_cast<uint8_t>(bytes >> 16);
}

}  // namespace

namespace LutKernels {

QRN_AVX2 void Avx2(const LutTable& table, uint8_t* pixels, size_t count, size_t step) {
    const LutTable::Pairs* pairs = table.PairPoints();
    size_t n = 0;
    for (; n + 2 <= count; n += 2, pixels += 2 * step) {
        const Pixel p = Read(pixels, pairs);
        const Pixel q = Read(pixels + step, pairs);
        const __m256i out = Correct(p, q);
        Store(pixels, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(out))));
        Store(pixels + step, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(out, 1))));
    }
    if (n < count) {
        const Pixel p = Read(pixels, pairs);
        Store(pixels, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(Correct(p, p)))));
    }
}

}  // namespace LutKernels
