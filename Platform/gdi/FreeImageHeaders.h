// FreeImage and FreeImagePlus over this layer's Windows types. Outside
// Windows FreeImage.h declares its own BOOL, RGBQUAD, BITMAPINFO...; it
// leaves them out when _WINDOWS_ says the platform's are there, so the
// library's calls and ours share one set of types. Include FreeImage only
// through this header. FreeImagePlus methods that take RGBQUAD or
// BITMAPINFO pointers (getPixelColor, setPixelColor...) were built with
// FreeImage's own types and do not link: use FreeImage's C calls for those.
#pragma once

#include "Platform/gdi/GdiTypes.h"

#ifndef _WINDOWS_
#define _WINDOWS_
#endif
#include <FreeImage.h>
#include <FreeImagePlus.h>

// FreeImage's own spelling of the colour order must be ours: B, G, R in memory.
static_assert(FI_RGBA_RED == 2 && FI_RGBA_BLUE == 0);
