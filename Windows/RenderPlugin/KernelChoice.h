// Which kernel each vector row operation of the page runs. KernelChoice.cpp,
// which the plug-in and the tools link, takes the widest the processor has;
// the core's unit tests link a choice of their own in its place, to hold
// every kernel the processor has against the plain loops.
#pragma once

#include "Windows/RenderPlugin/BlendRow.h"
#include "Windows/RenderPlugin/ByteTranspose.h"
#include "Windows/RenderPlugin/PlaneSplit.h"

TransposeKernel TransposeKernelInUse();
BlendKernel BlendKernelInUse();
SplitKernel SplitKernelInUse();
