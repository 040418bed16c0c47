// The kernels the plug-in runs: the widest of each operation that the
// processor has.
#include "Windows/RenderPlugin/KernelChoice.h"

TransposeKernel TransposeKernelInUse() { return BestTransposeKernel(); }

BlendKernel BlendKernelInUse() { return BestBlendKernel(); }

SplitKernel SplitKernelInUse() { return BestSplitKernel(); }
