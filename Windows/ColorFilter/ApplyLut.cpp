// ApplyLut: the portable kernel and the choice of kernel at run time.
#include "Windows/ColorFilter/ApplyLut.h"

#include "Windows/ColorFilter/LutKernels.h"

namespace {

// A right shift of a negative int rounds towards minus infinity. For x = 100, y = 99, w = 8: (-1 *
// 8) >> 4 = -1, giving 99.
inline int Lerp(int x, int y, int w) { return x + ((y - x) * w >> 4); }

// AVX2 is checked before SSE2. Builds other than x86-64 always get the portable kernel.
LutKernel DetectKernel() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return LutKernel::eAvx2;
    if (__builtin_cpu_supports("sse2")) return LutKernel::eSse2;
#endif
    return LutKernel::ePortable;
}

}  // namespace

namespace LutKernels {

void Portable(const LutTable& table, uint8_t* pixels, size_t count, size_t step) {
    const uint8_t* raw = table.Raw();
    for (size_t n = 0; n < count; ++n, pixels += step) {
        const int b0 = pixels[0];
        const int b1 = pixels[1];
        const int b2 = pixels[2];
        const int w0 = b0 & 15;
        const int w1 = b1 & 15;
        const int w2 = b2 & 15;
        // Grid strides are 289 (17 * 17) along byte 0, 17 along byte 1 and 1 along byte 2. Byte
        // 255 selects cell 15 with weight 15, so t[289] is still grid point 16.
        const uint8_t* t = raw + (b0 >> 4) * 289 + (b1 >> 4) * 17 + (b2 >> 4);
        int result[3];
        // Each pass moves t to the next output plane. All three results are computed before any
        // pixel byte is written back.
        for (int k = 0; k < 3; ++k, t += LutTable::kPlaneBytes) {
            const int a00 = Lerp(t[0], t[289], w0);
            const int a01 = Lerp(t[1], t[290], w0);
            const int a10 = Lerp(t[17], t[306], w0);
            const int a11 = Lerp(t[18], t[307], w0);
            result[k] = Lerp(Lerp(a00, a01, w2), Lerp(a10, a11, w2), w1);
        }
        pixels[0] = static_cast<uint8_t>(result[0]);
        pixels[1] = static_cast<uint8_t>(result[1]);
        pixels[2] = static_cast<uint8_t>(result[2]);
    }
}

}  // namespace LutKernels

bool LutKernelSupported(LutKernel kernel) {
    switch (kernel) {
    case LutKernel::ePortable:
        return true;
    case LutKernel::eSse2:
        // SSE2 counts as supported whenever detection found either SIMD kernel, because an AVX2
        // processor is reported as eAvx2.
        return DetectKernel() != LutKernel::ePortable;
    case LutKernel::eAvx2:
        return DetectKernel() == LutKernel::eAvx2;
    }
    return false;
}

LutKernel BestLutKernel() {
    // The function-local static runs detection only once, on the first call.
    static const LutKernel best = DetectKernel();
    return best;
}

void ApplyLutWith(LutKernel kernel, const LutTable& table, uint8_t* pixels, unsigned byteCount, unsigned step) {
    // Pixels are whole steps only. With 10 bytes and step 3 there are 3 pixels, and the tenth byte
    // is left untouched.
    if (!pixels || step < 3) return;
    const size_t count = byteCount / step;
    if (count == 0) return;
    // An unsupported kernel falls back to the portable one. Outside x86-64 the switch has only the
    // portable case.
    if (!LutKernelSupported(kernel)) kernel = LutKernel::ePortable;
    switch (kernel) {
#if defined(__x86_64__)
    case LutKernel::eAvx2:
        LutKernels::Avx2(table, pixels, count, step);
        return;
    case LutKernel::eSse2:
        LutKernels::Sse2(table, pixels, count, step);
        return;
#endif
    default:
        LutKernels::Portable(table, pixels, count, step);
        return;
    }
}

void ApplyLut(const LutTable& table, uint8_t* pixels, unsigned byteCount, unsigned step) {
    ApplyLutWith(BestLutKernel(), table, pixels, byteCount, step);
}

void ApplyLut(const uint8_t* table, int gridSize, uint8_t* pixels, unsigned byteCount, unsigned step) {
    if (gridSize != LutTable::kGridSize) return;
    // Only the first kTableBytes bytes are taken. If Create fails, the pixels are left unchanged.
    const auto prepared = LutTable::Create(table, LutTable::kTableBytes);
    if (prepared) ApplyLut(*prepared, pixels, byteCount, step);
}
