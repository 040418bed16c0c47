// Icons: pictures with transparent parts, drawn by blending them over what a
// DC holds. Resource icons are packed 32-bit DIBs whose fourth byte is alpha,
// found through the window layer's resource provider (UiResources.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/gdi/GdiTypes.h"
#include "Platform/ui/UiTypes.h"

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

// The icon `name` of `instance`, at the system icon size (SM_CXICON x
// SM_CYICON). The icon is shared: every call for the same resource answers
// the same handle, which lives as long as the process (DestroyIcon leaves it).
// Null with ERROR_RESOURCE_NAME_NOT_FOUND when there is no such icon.
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);

// A new icon of a packed DIB (header, pixels); a 32-bit DIB's fourth byte is
// its alpha, any other DIB is opaque. The caller destroys it. Null with
// ERROR_INVALID_DATA for bytes that are not a DIB.
HICON CreateIconFromDib(std::span<const uint8_t> packedDib);
// A new icon of `width` x `height` pixels, rows top-down, each 0xAARRGGBB
// with straight alpha; null with ERROR_INVALID_PARAMETER when the sizes and
// the pixels disagree. The caller destroys it.
HICON CreateIconFromArgb(int width, int height, std::span<const uint32_t> argb);
// The icon's pixels as CreateIconFromArgb takes them; FALSE with
// ERROR_INVALID_CURSOR_HANDLE for a handle that names no icon.
BOOL GetIconArgb(HICON icon, int& width, int& height, std::vector<uint32_t>& argb);
// A new icon of `icon` scaled to `width` x `height` (nearest pixel), or null.
HICON CopyIconScaled(HICON icon, int width, int height);

// Destroys an icon the caller owns. A shared icon stays (TRUE). FALSE with
// ERROR_INVALID_CURSOR_HANDLE for a handle that names no icon.
BOOL WINAPI DestroyIcon(HICON icon);

// The icon's size in pixels; FALSE with ERROR_INVALID_CURSOR_HANDLE.
BOOL GetIconSize(HICON icon, SIZE* size);

// Draws the icon at (x, y), `cx` x `cy` (0: the icon's own size, or the
// system icon size with DI_DEFAULTSIZE). DI_NORMAL blends it over the DC;
// DI_IMAGE alone draws its colours opaque; DI_MASK alone blacks out its
// opaque parts. With `flickerFreeBrush` the box is filled with it first.
// `step` (animated cursors) is not used.
BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFreeBrush,
                       UINT flags);
// DrawIconEx at the system icon size, blended.
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon);
