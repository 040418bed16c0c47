// Page memory as the plug-in takes it: from the heap, null when it runs out.
#include "Windows/RenderPlugin/PageMemory.h"

#include <new>

PageMemory AllocatePageMemory(size_t bytes) { return PageMemory(new (std::nothrow) uint8_t[bytes]); }
