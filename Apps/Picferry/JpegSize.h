// What a JPEG's headers tell, read by the JPEG library without starting its
// decoder: FreeImage's header-only load starts it, and for a progressive
// JPEG that sets up buffers for the whole picture first.
#pragma once

#include <cstdint>

#include "Platform/gdi/FreeImageHeaders.h"

struct JpegHeader {
    unsigned width = 0;
    unsigned height = 0;
    unsigned components = 0;  // colour components in the file (1 grey, 3 colour, 4 CMYK or YCCK)
    bool cmyk = false;        // CMYK or YCCK: decoded to CMYK before FreeImage converts it
    // The bytes of the DCT coefficients of the whole picture, which the
    // decoder holds at any output size when the picture comes in several
    // scans (progressive, or one scan per component); 0 for a single scan.
    uint64_t coefficientBytes = 0;
    bool operator==(const JpegHeader&) const = default;
};

// From the current position of `handle`; false when no frame header is found.
bool ReadJpegHeader(FreeImageIO* io, fi_handle handle, JpegHeader& header);
// From a JPEG in memory.
bool ReadJpegHeader(const uint8_t* data, uint32_t size, JpegHeader& header);
