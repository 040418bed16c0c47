// Plane split of a pixel row: a portable loop and an SSSE3 kernel.
#include "Windows/RenderPlugin/PlaneSplit.h"

#include "Windows/RenderPlugin/KernelChoice.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Writes 255 minus byte k of each 3-byte pixel to plane k, moving each output pointer by step (1
// or -1) per pixel, so one loop serves both directions; a count of zero or less writes nothing.
void PortableSplit(const uint8_t* p, int count, uint8_t* const out[3], int step) {
    uint8_t* a = out[0];
    uint8_t* b = out[1];
    uint8_t* c = out[2];
    for (int j = 0; j < count; ++j, p += 3, a += step, b += step, c += step) {
        *a = static_cast<uint8_t>(255 - p[0]);
        *b = static_cast<uint8_t>(255 - p[1]);
        *c = static_cast<uint8_t>(255 - p[2]);
    }
}

#if defined(__x86_64__)

#define QRN_SSSE3 __attribute__((target("ssse3")))

// Shuffle controls that gather byte k of 16 pixels from the three 16-byte
// loads holding them (0x80 clears a lane).
struct SplitControls {
    alignas(16) uint8_t from[3][3][16];  // [plane][load][lane]
};

constexpr SplitControls MakeControls() {
    SplitControls t{};
    for (int k = 0; k < 3; ++k) {
        for (int load = 0; load < 3; ++load) {
            for (int j = 0; j < 16; ++j) {
                // Byte k of pixel j lies at offset 3j+k of the 48 bytes of 16 pixels, so lane j of
                // load `load` takes offset 3j+k-16*load; e.g. k=1, j=6 gives 19, which is lane 3
                // of load 1 and is cleared in loads 0 and 2.
                const int at = 3 * j + k - 16 * load;
                t.from[k][load][j] = at >= 0 && at < 16 ? static_cast<uint8_t>(at) : 0x80;
            }
        }
    }
    return t;
}

// Built at compile time and aligned for the aligned loads in Control.
constexpr SplitControls kControls = MakeControls();

QRN_SSSE3 inline __m128i Control(int k, int load) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kControls.from[k][load]));
}

QRN_SSSE3 void Ssse3Split(const uint8_t* p, int count, uint8_t* const out[3], SplitDirection direction) {
    const __m128i ones = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const bool backward = direction == SplitDirection::eBackward;
    int j = 0;
    // Each pass takes 16 whole pixels (48 bytes); the three shuffles of a plane clear every lane
    // but the one load holding its byte, so OR-ing them gathers the plane. Pixels past the last
    // full group go to PortableSplit.
    for (; j + 16 <= count; j += 16, p += 48) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        for (int k = 0; k < 3; ++k) {
            __m128i ink = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, Control(k, 0)), _mm_shuffle_epi8(v1, Control(k, 1))),
                                       _mm_shuffle_epi8(v2, Control(k, 2)));
            ink = _mm_xor_si128(ink, ones);  // 255 - x
            if (backward) {
                // Backward, pixels j..j+15 go to out[k][-j-15]..out[k][-j], reversed so pixel j
                // lands at the highest address.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out[k] - j - 15), _mm_shuffle_epi8(ink, reverse));
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out[k] + j), ink);
            }
        }
    }
    const int step = backward ? -1 : 1;
    // The tail resumes where the groups stopped: for a count of 20, j is 16 and the last 4 pixels
    // start at out[k]+16 or out[k]-16.
    uint8_t* const rest[3] = {out[0] + step * j, out[1] + step * j, out[2] + step * j};
    PortableSplit(p, count - j, rest, step);
}

bool HasSsse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

#else

bool HasSsse3() { return false; }

#endif

}  // namespace

SplitKernel BestSplitKernel() {
    // A function-local static, so the processor is probed only once.
    static const SplitKernel best = HasSsse3() ? SplitKernel::eSsse3 : SplitKernel::ePortable;
    return best;
}

void SplitPixels(const uint8_t* pixels, int count, uint8_t* const out[3], SplitDirection direction) {
#if defined(__x86_64__)
    if (SplitKernelInUse() == SplitKernel::eSsse3) {
        Ssse3Split(pixels, count, out, direction);
        return;
    }
#endif
    PortableSplit(pixels, count, out, direction == SplitDirection::eBackward ? -1 : 1);
}
