// The machine's file-creation mask, set as the platform loads.
#include "Platform/fs/MachineFileModes.h"

#include <sys/stat.h>

namespace {

// Runs when the platform's file library is loaded, that is at the start of
// every process of the machine (the platform's libraries are shared, one copy
// per process) and before any of its code runs.
[[maybe_unused]] const bool kMaskSet = (::umask(kMachineFileModeMask), true);

}  // namespace
