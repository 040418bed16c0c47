// LoadImageW for bitmaps and icons of a module's resources, as LoadBitmapW
// and LoadIconW find them, optionally scaled to a given size.
#pragma once

#include "Platform/ui/UiTypes.h"

constexpr UINT LR_DEFAULTCOLOR = 0x00000000;
constexpr UINT LR_MONOCHROME = 0x00000001;
constexpr UINT LR_LOADFROMFILE = 0x00000010;
constexpr UINT LR_LOADTRANSPARENT = 0x00000020;
constexpr UINT LR_DEFAULTSIZE = 0x00000040;
constexpr UINT LR_LOADMAP3DCOLORS = 0x00001000;
constexpr UINT LR_CREATEDIBSECTION = 0x00002000;
constexpr UINT LR_SHARED = 0x00008000;

// IMAGE_BITMAP: a new bitmap the caller deletes, `width` x `height` when
// both are given (else the bitmap's own size). The bitmaps of this layer are
// true-colour, so the flags that recolour a palette (LR_LOADTRANSPARENT,
// LR_LOADMAP3DCOLORS) leave them as they are, as they leave a true-colour
// bitmap on Windows.
// IMAGE_ICON: a new icon the caller destroys (IconApi.h), `width` x
// `height` when given, else the system icon size with LR_DEFAULTSIZE and the
// icon's own size without; with LR_SHARED and no size of its own, the
// shared icon of LoadIconW.
// Cursors and files (LR_LOADFROMFILE) are not loaded here: null with
// ERROR_INVALID_PARAMETER.
HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags);
