// The task allocator: memory one component allocates and another frees, such
// as the item identifier lists the shell hands out.
#pragma once

#include "Platform/base/WinTypes.h"

// Null when `size` bytes cannot be had.
LPVOID WINAPI CoTaskMemAlloc(SIZE_T size);
// Frees a block of CoTaskMemAlloc; null does nothing.
void WINAPI CoTaskMemFree(LPVOID block);
