// The colour filter interface that the rendering plug-in gets from QRNDynCC
// through its export GetFilter. The virtual operations keep this order: the
// plug-in and the filter library are built apart and meet only through it.
#pragma once

#include <cstdint>

class ColorFilter {
public:
    virtual ~ColorFilter() = default;

    // Loads the colour table at `path` (narrow text of `length` characters),
    // replacing the table the filter had; nothing tells whether it worked.
    virtual void LoadData(const char* path, unsigned length) = 0;

    // Corrects byteCount / (bitsPerPixel / 8) pixels in place. False, with
    // the pixels unchanged, without a table or below 24 bits per pixel.
    virtual bool Apply(uint8_t* pixels, unsigned byteCount, uint16_t bitsPerPixel) = 0;

protected:
    ColorFilter() = default;
    ColorFilter(const ColorFilter&) = default;
    ColorFilter& operator=(const ColorFilter&) = default;
};

// The export's name and type, for the plug-in's procedure lookup.
inline constexpr char kGetFilterExport[] = "GetFilter";
using GetFilterFunction = ColorFilter* (*)();
