// Image lists: a row of same-sized pictures that list views draw their items
// with, addressed by index. Each picture is kept as a bitmap of its own.
#pragma once

#include "Platform/ui/UiTypes.h"

using HIMAGELIST = struct _IMAGELIST*;

// ImageList_Create flags: the colour depth; masks are not kept.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

// ImageList_Draw styles.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

// A list of `cx` x `cy` pictures, none yet; `grow` is accepted and unused
// (the list grows as needed). Null with ERROR_INVALID_PARAMETER for a size
// that is not positive.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL WINAPI ImageList_Destroy(HIMAGELIST list);
int WINAPI ImageList_GetImageCount(HIMAGELIST list);
BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Adds the bitmap's pictures: one per `cx` pixels of its width. Answers the
// index of the first, or -1.
int WINAPI ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Replaces picture `index` with the top left `cx` x `cy` of the bitmap.
BOOL WINAPI ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Cuts the list to `count` pictures or adds black ones up to it.
BOOL WINAPI ImageList_SetImageCount(HIMAGELIST list, UINT count);
// Removes picture `index`, or every picture for -1.
BOOL WINAPI ImageList_Remove(HIMAGELIST list, int index);
BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
