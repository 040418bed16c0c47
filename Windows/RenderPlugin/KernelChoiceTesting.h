// The kernels of the core's unit tests (KernelChoice.h): the widest the
// processor has, as in the plug-in, until a test picks another.
#pragma once

#include "Windows/RenderPlugin/KernelChoice.h"

// Whether this processor runs the kernel.
bool KernelSupported(TransposeKernel kernel);
bool KernelSupported(BlendKernel kernel);
bool KernelSupported(SplitKernel kernel);

// The kernel its operation runs from now on; one the processor lacks gives
// the portable one.
void UseKernel(TransposeKernel kernel);
void UseKernel(BlendKernel kernel);
void UseKernel(SplitKernel kernel);

// Back to the widest kernel of every operation.
void UseBestKernels();
