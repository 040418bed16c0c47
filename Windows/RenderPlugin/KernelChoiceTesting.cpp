// Kernels a test picks, linked into the core's unit tests in place of the
// plug-in's choice.
#include "Windows/RenderPlugin/KernelChoiceTesting.h"

#include <atomic>

namespace {

TransposeKernel Best(TransposeKernel) { return BestTransposeKernel(); }
BlendKernel Best(BlendKernel) { return BestBlendKernel(); }
SplitKernel Best(SplitKernel) { return BestSplitKernel(); }

// Every kernel enumeration runs from the portable kernel up to the widest,
// and a processor that has one has those before it.
template <class Kernel>
bool Supported(Kernel kernel) {
    return kernel <= Best(kernel);
}

template <class Kernel>
std::atomic<Kernel>& Chosen() {
    static std::atomic<Kernel> chosen{Best(Kernel{})};
    return chosen;
}

template <class Kernel>
void Use(Kernel kernel) {
    Chosen<Kernel>().store(Supported(kernel) ? kernel : Kernel::ePortable);
}

}  // namespace

TransposeKernel TransposeKernelInUse() { return Chosen<TransposeKernel>().load(std::memory_order_relaxed); }
BlendKernel BlendKernelInUse() { return Chosen<BlendKernel>().load(std::memory_order_relaxed); }
SplitKernel SplitKernelInUse() { return Chosen<SplitKernel>().load(std::memory_order_relaxed); }

bool KernelSupported(TransposeKernel kernel) { return Supported(kernel); }
bool KernelSupported(BlendKernel kernel) { return Supported(kernel); }
bool KernelSupported(SplitKernel kernel) { return Supported(kernel); }

void UseKernel(TransposeKernel kernel) { Use(kernel); }
void UseKernel(BlendKernel kernel) { Use(kernel); }
void UseKernel(SplitKernel kernel) { Use(kernel); }

void UseBestKernels() {
    Use(BestTransposeKernel());
    Use(BestBlendKernel());
    Use(BestSplitKernel());
}
