// The SSE2 kernel, which every x86-64 processor runs: one pixel at a time,
// the three outputs side by side in 16-bit lanes, two neighbouring grid
// points per load.
#include <emmintrin.h>

#include <cstring>

#include "Windows/ColorFilter/LutKernels.h"

namespace {

struct WeightLanes {
    alignas(16) int16_t w[16][8];
};

constexpr WeightLanes MakeWeights() {
    WeightLanes t{};
    for (int w = 0; w < 16; ++w) {
        for (int lane = 0; lane < 8; ++lane) t.w[w][lane] = static_cast<int16_t>(w);
    }
    return t;
}

constexpr WeightLanes kWeights = MakeWeights();

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

inline __m128i Weight(int byte) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kWeights.w[byte & 15])); }

// x + ((y - x) * w >> 4) in each lane; |y - x| * w stays below 2^12.
inline __m128i Lerp(__m128i x, __m128i y, __m128i w) {
    return _mm_add_epi16(x, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(y, x), w), 4));
}

}  // namespace

namespace LutKernels {

void Sse2(const LutTable& table, uint8_t* pixels, size_t count, size_t step) {
    const LutTable::Lanes* lanes = table.LanePoints();
    for (size_t n = 0; n < count; ++n, pixels += step) {
        const int b0 = pixels[0];
        const int b1 = pixels[1];
        const int b2 = pixels[2];
        const LutTable::Lanes* base = lanes + ((b0 >> 4) * 289 + (b1 >> 4) * 17 + (b2 >> 4));
        // Each load holds grid points c and c + 1 along byte 2.
        const __m128i w0 = Weight(b0);
        const __m128i a0 = Lerp(Load(base), Load(base + 289), w0);       // A00 | A01
        const __m128i a1 = Lerp(Load(base + 17), Load(base + 306), w0);  // A10 | A11
        const __m128i b = Lerp(_mm_unpacklo_epi64(a0, a1), _mm_unpackhi_epi64(a0, a1), Weight(b2));  // B0 | B1
        const __m128i r = Lerp(b, _mm_unpackhi_epi64(b, b), Weight(b1));
        const uint32_t out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
        pixels[0] = static_cast<uint8_t>(out);
        pixels[1] = static_cast<uint8_t>(out >> 8);
        pixels[2] = static_cast<uint8_t>(out >> 16);
    }
}

}  // namespace LutKernels
