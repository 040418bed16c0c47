// The AVX2 kernel, chosen at run time on processors that have it: two pixels
// per step, one in each 128-bit half. The first step of the blend, along
// byte 0, comes done from the table (LutTable::FirstStep); the other two are
// multiply-adds of byte pairs, x * (16 - w) + y * w, shifted right by 4,
// which equals x + ((y - x) * w >> 4) with the floor because 16 x is a whole
// multiple of 16.
#include <immintrin.h>

#include <cstring>

#include "Windows/ColorFilter/LutKernels.h"

namespace {

// The weight a pixel byte selects, as (16 - w, w) byte pairs, for every
// byte value.
struct AxisTables {
    alignas(16) int8_t weight[256][16];
};

constexpr AxisTables MakeAxisTables() {
    AxisTables t{};
    for (int v = 0; v < 256; ++v) {
        for (int pair = 0; pair < 8; ++pair) {
            t.weight[v][2 * pair] = static_cast<int8_t>(16 - (v & 15));
            t.weight[v][2 * pair + 1] = static_cast<int8_t>(v & 15);
        }
    }
    return t;
}

constexpr AxisTables kAxis = MakeAxisTables();

#define QRN_AVX2 __attribute__((target("avx2")))

// The first-step results of grid rows b and b + 1 for one pixel.
QRN_AVX2 inline __m128i Rows(const LutTable::Pairs* at) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + LutTable::kFirstStepRow)));
}

QRN_AVX2 inline __m256i Weights2(int low, int high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kAxis.weight[low]))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(kAxis.weight[high])), 1);
}

// One blend step on byte pairs: (x * (16 - w) + y * w) >> 4 in 16-bit lanes.
QRN_AVX2 inline __m256i Blend(__m256i pairs, __m256i weights) {
    return _mm256_srli_epi16(_mm256_maddubs_epi16(pairs, weights), 4);
}

struct Pixel {
    int b1, b2;
    const LutTable::Pairs* at;
};

inline Pixel Read(const uint8_t* p, const LutTable::Pairs* firstStep) {
    const int b0 = p[0];
    const int b1 = p[1];
    const int b2 = p[2];
    const unsigned cell = static_cast<unsigned>(b0) * LutTable::kFirstStepValue +
                          (static_cast<unsigned>(b1) >> 4) * LutTable::kFirstStepRow + (static_cast<unsigned>(b2) >> 4);
    return {b1, b2, firstStep + cell};
}

// The corrected bytes of two pixels, three in the low bytes of each half.
QRN_AVX2 inline __m256i Correct(const Pixel& p, const Pixel& q) {
    const __m256i rows = _mm256_inserti128_si256(_mm256_castsi128_si256(Rows(p.at)), Rows(q.at), 1);
    // Along byte 2: B0 (row b) in the low four lanes, B1 (row b + 1) above.
    const __m256i b = Blend(rows, Weights2(p.b2, q.b2));
    // Along byte 1: pair each B0 output with its B1.
    const __m256i order = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,  //
                                           0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i r = Blend(_mm256_shuffle_epi8(_mm256_packus_epi16(b, b), order), Weights2(p.b1, q.b1));
    return _mm256_packus_epi16(r, r);
}

inline void Store(uint8_t* p, uint32_t bytes) {
    const auto low = static_cast<uint16_t>(bytes);
    std::memcpy(p, &low, 2);
    p[2] = static_cast<uint8_t>(bytes >> 16);
}

}  // namespace

namespace LutKernels {

QRN_AVX2 void Avx2(const LutTable& table, uint8_t* pixels, size_t count, size_t step) {
    const LutTable::Pairs* firstStep = table.FirstStep();
    size_t n = 0;
    if (step == 3) {
        // Packed pixels: the first of each pair is written as four bytes, the
        // fourth of which the second pixel's own bytes then overwrite.
        for (; n + 2 <= count; n += 2, pixels += 6) {
            const Pixel p = Read(pixels, firstStep);
            const Pixel q = Read(pixels + 3, firstStep);
            const __m256i out = Correct(p, q);
            const auto first = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(out)));
            std::memcpy(pixels, &first, 4);
            Store(pixels + 3, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(out, 1))));
        }
    }
    for (; n + 2 <= count; n += 2, pixels += 2 * step) {
        const Pixel p = Read(pixels, firstStep);
        const Pixel q = Read(pixels + step, firstStep);
        const __m256i out = Correct(p, q);
        Store(pixels, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(out))));
        Store(pixels + step, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(out, 1))));
    }
    if (n < count) {
        const Pixel p = Read(pixels, firstStep);
        Store(pixels, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(Correct(p, p)))));
    }
}

}  // namespace LutKernels
