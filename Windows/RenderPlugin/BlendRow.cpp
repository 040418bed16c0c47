// Row blends of the resize: a portable loop, an SSE2 kernel (every x86-64
// processor) and an AVX2 kernel. All of them round
// each product and the sum to double and cut towards zero, so their bytes
// are the same.
#include "Windows/RenderPlugin/BlendRow.h"

#include <algorithm>

#include "Windows/RenderPlugin/KernelChoice.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The int conversion cuts towards zero before the clamp, so 254.9 gives 254 and -0.7 gives 0, and
// anything above 255 gives 255, as the vector stores' saturating packs do.
inline uint8_t Cut(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255)); }

void PortableUniform(const uint8_t* a, const uint8_t* b, double wa, double wb, int n, uint8_t* out) {
    // Both products are doubles and their sum is rounded once more before Cut; the vector kernels
    // keep this multiply, multiply, add order so their bytes match this loop.
    for (int x = 0; x < n; ++x) out[x] = Cut(a[x] * wa + b[x] * wb);
}

// Columns [from, to) of a horizontal resize.
void PortableResample(const uint8_t* s, const ColumnMap& map, int from, int to, uint8_t* out) {
    // Each column has its own pair of source bytes and its own pair of weights, unlike the uniform
    // blend.
    for (int x = from; x < to; ++x) out[x] = Cut(s[map.left[x]] * map.wl[x] + s[map.right[x]] * map.wr[x]);
}

#if defined(__x86_64__)

// Two bytes as two doubles.
inline __m128d Sse2Doubles(const uint8_t* p) {
    // Only the two bytes are read; widening with zeros to 16 and then 32 bits gives two int32
    // lanes that become the two doubles.
    const __m128i bytes = _mm_cvtsi32_si128(p[0] | p[1] << 8);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_pd(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// Two truncated values stored as bytes, saturated to 0..255.
inline void Sse2Store(__m128d v, uint8_t* out) {
    // Truncating conversion like Cut's; packs to int16 and then packus to bytes saturate, so 300
    // becomes 255 and -3 becomes 0, and bytes 0 and 1 hold the two results.
    const __m128i i = _mm_cvttpd_epi32(v);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
    const int two = _mm_cvtsi128_si32(bytes);
    out[0] = static_cast<uint8_t>(two);
    out[1] = static_cast<uint8_t>(two >> 8);
}

void Sse2Uniform(const uint8_t* a, const uint8_t* b, double wa, double wb, int n, uint8_t* out) {
    const __m128d va = _mm_set1_pd(wa);
    const __m128d vb = _mm_set1_pd(wb);
    int x = 0;
    // Pairs of columns; with n = 5 the loop stops at x = 4, and the portable loop does the last
    // column, or the whole row when n < 2.
    for (; x + 2 <= n; x += 2) {
        Sse2Store(_mm_add_pd(_mm_mul_pd(Sse2Doubles(a + x), va), _mm_mul_pd(Sse2Doubles(b + x), vb)), out + x);
    }
    PortableUniform(a + x, b + x, wa, wb, n - x, out + x);
}

// Lets these functions use AVX2 in code built without it; they run only when the chosen kernel is
// eAvx2.
#define QRN_AVX2 __attribute__((target("avx2")))

// Eight bytes as two sets of four doubles.
QRN_AVX2 inline void Avx2Doubles(const uint8_t* p, __m256d& low, __m256d& high) {
    // Reads exactly 8 bytes and zero-extends each to int32; the two 128-bit halves give four
    // doubles each.
    const __m256i ints = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(ints));
    high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(ints, 1));
}

// Eight truncated values stored as bytes, saturated to 0..255.
QRN_AVX2 inline void Avx2Store(__m256d low, __m256d high, uint8_t* out) {
    // Four plus four truncated int32s are packed to eight int16s and then to eight bytes with
    // saturation; only the low 8 bytes are stored.
    const __m128i words = _mm_packs_epi32(_mm256_cvttpd_epi32(low), _mm256_cvttpd_epi32(high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

QRN_AVX2 void Avx2Uniform(const uint8_t* a, const uint8_t* b, double wa, double wb, int n, uint8_t* out) {
    const __m256d va = _mm256_set1_pd(wa);
    const __m256d vb = _mm256_set1_pd(wb);
    int x = 0;
    // Runs of 8 columns; up to 7 left over go to the portable loop.
    for (; x + 8 <= n; x += 8) {
        __m256d a0, a1, b0, b1;
        Avx2Doubles(a + x, a0, a1);
        Avx2Doubles(b + x, b0, b1);
        Avx2Store(_mm256_add_pd(_mm256_mul_pd(a0, va), _mm256_mul_pd(b0, vb)),
                  _mm256_add_pd(_mm256_mul_pd(a1, va), _mm256_mul_pd(b1, vb)), out + x);
    }
    PortableUniform(a + x, b + x, wa, wb, n - x, out + x);
}

// Runs of 8 columns with a window: one 16-byte load and one shuffle give
// the run's 8 left and 8 right bytes.
QRN_AVX2 void Avx2Resample(const uint8_t* s, const ColumnMap& map, int columns, uint8_t* out) {
    int x = 0;
    // `run` is x / 8, which indexes blockBase and the 16-byte entries of blockControl as
    // MapColumnBlocks laid them out.
    for (int run = 0; x + 8 <= columns; ++run, x += 8) {
        const int32_t base = map.blockBase[run];
        // A run whose bytes do not fit one window inside the row is done by the scalar loop.
        if (base < 0) {
            PortableResample(s, map, x, x + 8, out);
            continue;
        }
        // MapColumnBlocks keeps base + 16 within the source width, so this 16-byte load stays
        // inside the row.
        const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base));
        // The control bytes are offsets from base: the 8 left bytes land in bytes 0..7 and the 8
        // right bytes in bytes 8..15.
        const __m128i pairs = _mm_shuffle_epi8(
            window, _mm_loadu_si128(reinterpret_cast<const __m128i*>(map.blockControl + 16 * run)));
        const __m256i a = _mm256_cvtepu8_epi32(pairs);
        // unpackhi moves the right bytes into the low half so they widen like the left ones.
        const __m256i b = _mm256_cvtepu8_epi32(_mm_unpackhi_epi64(pairs, pairs));
        // Columns x..x+3 come from the low halves, and columns x+4..x+7 from the high halves
        // below, each with its own wl and wr.
        const __m256d low = _mm256_add_pd(
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(a)), _mm256_loadu_pd(map.wl + x)),
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(b)), _mm256_loadu_pd(map.wr + x)));
        const __m256d high = _mm256_add_pd(
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)), _mm256_loadu_pd(map.wl + x + 4)),
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(b, 1)), _mm256_loadu_pd(map.wr + x + 4)));
        Avx2Store(low, high, out + x);
    }
    // The columns after the last whole run.
    PortableResample(s, map, x, columns, out);
}

#endif

BlendKernel Detect() {
#if defined(__x86_64__)
    // Fills the processor feature data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return BlendKernel::eAvx2;
    // Every x86-64 processor has SSE2, so it needs no test.
    return BlendKernel::eSse2;
#else
    return BlendKernel::ePortable;
#endif
}

}  // namespace

BlendKernel BestBlendKernel() {
    // A function-local static: Detect runs once, on the first call, even with callers on several
    // threads.
    static const BlendKernel best = Detect();
    return best;
}

void MapColumnBlocks(int32_t* blockBase, uint8_t* blockControl, const int32_t* left, const int32_t* right,
                     int columns, int sourceWidth) {
    // Only whole runs get entries; with columns = 20, runs 0 and 1 cover columns 0..15, and
    // columns 16..19 fall to the portable loop.
    for (int run = 0; 8 * run + 8 <= columns; ++run) {
        const int x = 8 * run;
        const int32_t base = left[x];
        // Left and right bytes only move forwards along a row.
        const bool fits = right[x + 7] - base < 16 && base + 16 <= sourceWidth;
        blockBase[run] = fits ? base : -1;
        for (int j = 0; j < 8; ++j) {
            // Offsets below 16 fit a byte; runs that do not fit get zero controls, which
            // Avx2Resample never uses.
            blockControl[16 * run + j] = fits ? static_cast<uint8_t>(left[x + j] - base) : 0;
            blockControl[16 * run + 8 + j] = fits ? static_cast<uint8_t>(right[x + j] - base) : 0;
        }
    }
}

void ResampleRow(const uint8_t* source, const ColumnMap& map, int columns, uint8_t* out) {
#if defined(__x86_64__)
    // SSE2 has no resample kernel here, so only AVX2 leaves the portable loop.
    if (BlendKernelInUse() == BlendKernel::eAvx2) {
        Avx2Resample(source, map, columns, out);
        return;
    }
#endif
    PortableResample(source, map, 0, columns, out);
}

void BlendUniform(const uint8_t* a, const uint8_t* b, double wa, double wb, int count, uint8_t* out) {
    // The vector cases exist only on x86-64; elsewhere, and for ePortable, the default loop runs.
    switch (BlendKernelInUse()) {
#if defined(__x86_64__)
    case BlendKernel::eAvx2:
        Avx2Uniform(a, b, wa, wb, count, out);
        return;
    case BlendKernel::eSse2:
        Sse2Uniform(a, b, wa, wb, count, out);
        return;
#endif
    default:
        PortableUniform(a, b, wa, wb, count, out);
    }
}
