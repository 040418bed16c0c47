// The drawing calls: device contexts, bitmaps, brushes, pens, fonts, text and
// device-independent bitmaps, with Win32 results and last errors. Drawing
// happens on cairo image surfaces, so anything drawn can be read back pixel by
// pixel (GetPixel) or written to a PNG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "Platform/gdi/GdiTypes.h"

// Device contexts.
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
int WINAPI GetDeviceCaps(HDC hdc, int index);
int WINAPI SaveDC(HDC hdc);
BOOL WINAPI RestoreDC(HDC hdc, int saved);
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT origin);
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous);
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int WINAPI GetClipBox(HDC hdc, LPRECT rect);

// Objects.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
HGDIOBJ WINAPI GetStockObject(int index);
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
DWORD WINAPI GetObjectType(HGDIOBJ object);
int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out);

HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);
HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);

// Bitmaps.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset);
int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);
BOOL WINAPI GdiFlush();

// Attributes.
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC hdc);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC hdc);
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
UINT WINAPI SetTextAlign(HDC hdc, UINT align);
UINT WINAPI GetTextAlign(HDC hdc);
int WINAPI SetStretchBltMode(HDC hdc, int mode);
int WINAPI GetStretchBltMode(HDC hdc);

// Drawing. Rectangles are half-open: right and bottom edges are not drawn.
int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL WINAPI InvertRect(HDC hdc, const RECT* rect);
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL WINAPI LineTo(HDC hdc, int x, int y);
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, DWORD rop);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);

// Device-independent bitmaps (1, 4, 8, 16, 24 and 32 bits, bottom-up or top-down).
int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                             UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                         DWORD rop);

// Text. Fonts are drawn with cairo's plain faces ("sans", "serif", "monospace"),
// chosen from the face name, without antialiasing so that text pixels carry the
// text colour exactly.
BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length);
int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int length, LPRECT rect, UINT format);
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, LPSIZE size);
BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
// The average width of the selected font's 52 Latin letters, rounded as the
// system rounds it for dialog units; `metrics` and `height` (the cell
// height) when given. 0 when the context is not valid.
LONG WINAPI GdiGetCharDimensions(HDC hdc, TEXTMETRICW* metrics, LONG* height);

// Rectangle helpers.
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI SetRectEmpty(LPRECT rect);
BOOL WINAPI CopyRect(LPRECT dest, const RECT* src);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
BOOL WINAPI IntersectRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL WINAPI UnionRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL WINAPI IsRectEmpty(const RECT* rect);
BOOL WINAPI PtInRect(const RECT* rect, POINT point);
BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
int WINAPI MulDiv(int number, int numerator, int denominator);

// Bitmaps from bitmap bytes: a BMP file ("BM" header) or a packed DIB (header,
// colour table, pixels) as bitmap resources hold them. Null with
// ERROR_INVALID_DATA when the bytes are not a bitmap this layer reads.
HBITMAP CreateBitmapFromBmp(std::span<const uint8_t> bytes);

// Blends a picture with transparent parts onto the DC: `width` x `height`
// pixels of 0xAARRGGBB (straight alpha, rows top-down) drawn at logical
// (x, y) and scaled to cx x cy by nearest pixel, within the DC's clip. Alpha
// 0 leaves the DC as it is, 255 replaces it. The icons of the window layer
// draw through this. FALSE with ERROR_INVALID_PARAMETER when `argb` holds
// fewer pixels than the size says or a size is negative.
BOOL DrawAlphaPixels(HDC hdc, int x, int y, int cx, int cy, std::span<const uint32_t> argb, int width, int height);

// PNG snapshots for tests and reviewers: the whole selected bitmap of a memory
// DC, or the visible area of a window DC.
BOOL SaveDcToPng(HDC hdc, const std::filesystem::path& path);
BOOL SaveBitmapToPng(HBITMAP bitmap, const std::filesystem::path& path);

// Number of live (created and not yet deleted) objects, DCs included, for leak checks.
size_t GdiObjectCount();
