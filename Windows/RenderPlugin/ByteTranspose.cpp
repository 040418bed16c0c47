// Byte transpose: the kernel chosen at run time, the narrower kernels for
// the columns a wider one leaves, and the plain loop for the edges.
#include "Windows/RenderPlugin/ByteTranspose.h"

#include "Windows/RenderPlugin/KernelChoice.h"
#include "Windows/RenderPlugin/TransposeKernels.h"

namespace {

void PortableTranspose(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
                       ptrdiff_t targetStride) {
    for (int s = 0; s < rows; ++s) {
        const uint8_t* in = source + s * sourceStride;
        uint8_t* out = target + s;
        for (int r = 0; r < columns; ++r) out[r * targetStride] = in[r];
    }
}

TransposeKernel DetectKernel() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw")) return TransposeKernel::eAvx512;
    if (__builtin_cpu_supports("avx2")) return TransposeKernel::eAvx2;
    return TransposeKernel::eSse2;
#else
    return TransposeKernel::ePortable;
#endif
}

#if defined(__x86_64__)

using Kernel = int (*)(const uint8_t*, ptrdiff_t, int, int, uint8_t*, ptrdiff_t);

// Tiles of 16 rows, the widest kernel first, so that each takes the columns
// the one before it left; the plain loop does the edges.
void WideTranspose(TransposeKernel kernel, const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns,
                   uint8_t* target, ptrdiff_t targetStride) {
    if (rows <= 0 || columns <= 0) return;
    const struct {
        TransposeKernel kernel;
        Kernel run;
    } kernels[] = {{TransposeKernel::eAvx512, TransposeKernels::Avx512},
                   {TransposeKernel::eAvx2, TransposeKernels::Avx2},
                   {TransposeKernel::eSse2, TransposeKernels::Sse2}};
    int done = 0;
    for (const auto& k : kernels) {
        if (k.kernel > kernel) continue;
        done += k.run(source + done, sourceStride, rows, columns - done, target + done * targetStride, targetStride);
    }
    const int fullRows = rows & ~15;
    PortableTranspose(source + done, sourceStride, fullRows, columns - done, target + done * targetStride,
                      targetStride);
    PortableTranspose(source + fullRows * sourceStride, sourceStride, rows - fullRows, columns, target + fullRows,
                      targetStride);
}

// Bands of 64 source rows go as tall tiles where the processor has them:
// their target rows come out 64 bytes at a time.
void VectorTranspose(TransposeKernel kernel, const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns,
                     uint8_t* target, ptrdiff_t targetStride) {
    int band = 0;
    if (kernel == TransposeKernel::eAvx512) {
        band = rows & ~63;
        const int done = band > 0 ? TransposeKernels::Avx512Tall(source, sourceStride, band, columns, target,
                                                                 targetStride)
                                  : 0;
        WideTranspose(kernel, source + done, sourceStride, band, columns - done, target + done * targetStride,
                      targetStride);
    }
    WideTranspose(kernel, source + band * sourceStride, sourceStride, rows - band, columns, target + band,
                  targetStride);
}

#endif

}  // namespace

TransposeKernel BestTransposeKernel() {
    static const TransposeKernel best = DetectKernel();
    return best;
}

void TransposeBytes(const uint8_t* source, ptrdiff_t sourceStride, int rows, int columns, uint8_t* target,
                    ptrdiff_t targetStride) {
    if (rows <= 0 || columns <= 0) return;
    const TransposeKernel kernel = TransposeKernelInUse();
#if defined(__x86_64__)
    if (kernel != TransposeKernel::ePortable) {
        VectorTranspose(kernel, source, sourceStride, rows, columns, target, targetStride);
        return;
    }
#endif
    PortableTranspose(source, sourceStride, rows, columns, target, targetStride);
}
