// The size a JPEG's frame header gives, read by the JPEG library without
// starting its decoder: FreeImage's header-only load starts it, and for a
// progressive JPEG that sets up buffers for the whole picture first.
#pragma once

#include <cstdint>

#include "Platform/gdi/FreeImageHeaders.h"

// From the current position of `handle`; false when no frame header is found.
bool ReadJpegSize(FreeImageIO* io, fi_handle handle, unsigned& width, unsigned& height);
// From a JPEG in memory.
bool ReadJpegSize(const uint8_t* data, uint32_t size, unsigned& width, unsigned& height);
