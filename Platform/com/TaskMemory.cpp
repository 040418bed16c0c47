// The task allocator over the process heap.
#include "Platform/com/TaskMemory.h"

#include <cstdlib>

LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }

void WINAPI CoTaskMemFree(LPVOID block) { std::free(block); }
