// Drawing calls: fills, frames, lines, shapes, pixels and block transfers.
//
// Fills and transfers write pixels directly, so edges land exactly where GDI
// puts them (right and bottom edges excluded); lines wider than a pixel and
// ellipses go through cairo without antialiasing.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/DcRecorder.h"
#include "Platform/gdi/DeviceContext.h"
#include "Platform/gdi/Dib.h"
#include "Platform/gdi/Gdi.h"

namespace {

// ApplyRop treats this raster code as the brush pattern XORed with the destination.
constexpr DWORD PATINVERT = 0x005A0049;
// Mask for the 24 colour bits of a surface pixel. Destination pixels are masked before any raster
// math, so a stray top byte never leaks into ~ or XOR results.
constexpr uint32_t kWhite = 0xFFFFFF;

// The result never comes out inverted. With no overlap it collapses to an empty rectangle at the
// clipped left/top, so callers only need to test right <= left. For example, r {0,0,5,5} against
// clip {10,10,20,20} gives {10,10,10,10}.
RECT ClipTo(const RECT& r, const RECT& clip) {
    RECT out{std::max(r.left, clip.left), std::max(r.top, clip.top), std::min(r.right, clip.right),
             std::min(r.bottom, clip.bottom)};
    if (out.right < out.left) out.right = out.left;
    if (out.bottom < out.top) out.bottom = out.top;
    return out;
}

// A rectangle of logical coordinates on the DC's surface.
RECT ToSurfaceRect(const DeviceContext& dc, const RECT& r) {
    // Each corner goes through ToSurface on its own, and the pair is not reordered. An input with
    // right < left therefore stays inverted, and ClipTo then empties it.
    const POINT a = dc.ToSurface(r.left, r.top);
    const POINT b = dc.ToSurface(r.right, r.bottom);
    return RECT{a.x, a.y, b.x, b.y};
}

// Applies `op` to every pixel of the surface rectangle `r` within the clip.
template <class Op>
void ForEachPixel(DeviceContext& dc, const RECT& r, Op op) {
    // With no target surface nothing is drawn. BeginRaw/EndRaw bracket the direct row access, and
    // WroteTarget runs afterwards. Both the value handed to `op` and its result are masked, so
    // InvertRect's ~d turns 0x00FF0000 into 0x0000FFFF.
    Surface* s = dc.Target();
    if (!s) return;
    const RECT c = ClipTo(r, dc.ClipRect());
    if (c.right <= c.left || c.bottom <= c.top) return;
    s->BeginRaw();
    for (LONG y = c.top; y < c.bottom; ++y) {
        uint32_t* row = s->Row(y);
        for (LONG x = c.left; x < c.right; ++x) row[x] = op(row[x] & kWhite) & kWhite;
    }
    s->EndRaw();
    dc.WroteTarget();
}

// Takes surface coordinates, not logical ones; every caller converts with ToSurfaceRect or
// ToSurface first.
void FillSurfaceRect(DeviceContext& dc, const RECT& r, uint32_t pixel) {
    ForEachPixel(dc, r, [pixel](uint32_t) { return pixel; });
}

// The raster operations of the transfer calls, on source, destination and pattern pixels.
bool RopNeedsSource(DWORD rop) {
    // These five codes read a source pixel. PatBlt refuses them, and StretchBlt only looks up the
    // source DC for them.
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == NOTSRCCOPY;
}

// The full set of codes accepted. PatBlt, StretchBlt and StretchDIBits refuse any other code with
// ERROR_INVALID_PARAMETER before drawing, so ApplyRop's default case is not reached from them.
bool RopKnown(DWORD rop) {
    return RopNeedsSource(rop) || rop == DSTINVERT || rop == PATCOPY || rop == PATINVERT || rop == BLACKNESS ||
           rop == WHITENESS;
}

// All operands are 24-bit values. The NOT cases are masked so the top byte stays zero: NOTSRCCOPY
// of 0x000000FF gives 0x00FFFF00.
uint32_t ApplyRop(DWORD rop, uint32_t s, uint32_t d, uint32_t p) {
    switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return s | d;
    case SRCAND: return s & d;
    case SRCINVERT: return s ^ d;
    case NOTSRCCOPY: return ~s & kWhite;
    case DSTINVERT: return ~d & kWhite;
    case PATCOPY: return p;
    case PATINVERT: return p ^ d;
    case BLACKNESS: return 0;
    case WHITENESS: return kWhite;
    default: return d;
    }
}

// Source pixels of a transfer, with a flag for each pixel that exists.
struct Block {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
    // px and ok are row-major, w * h each. ok stays 0 where the source had no pixel (outside the
    // surface or the DIB), and Transfer then leaves the destination pixel alone.
    std::vector<uint8_t> ok;
    Block(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height)), ok(px.size(), 0) {}
};

// Copies the source rectangle (logical x, y, w, h of `src`) into a block.
Block ReadBlock(DeviceContext& src, int x, int y, int w, int h) {
    // Reads straight from the source surface, bounded by DeviceRect and not by the source's clip.
    // Pixels outside that bound stay unflagged, and a missing surface gives an all-unflagged
    // block.
    Block b(w, h);
    Surface* s = src.Target();
    if (!s) return b;
    const RECT bounds = src.DeviceRect();
    const POINT at = src.ToSurface(x, y);
    s->BeginRaw();
    for (int j = 0; j < h; ++j) {
        const LONG sy = at.y + j;
        if (sy < bounds.top || sy >= bounds.bottom) continue;
        const uint32_t* row = s->Row(sy);
        for (int i = 0; i < w; ++i) {
            const LONG sx = at.x + i;
            if (sx < bounds.left || sx >= bounds.right) continue;
            b.px[size_t(j) * size_t(w) + size_t(i)] = row[sx] & kWhite;
            b.ok[size_t(j) * size_t(w) + size_t(i)] = 1;
        }
    }
    return b;
}

// Maps destination index i of n onto source index of m (nearest, centre sampled).
int MapIndex(int i, int n, int m) { return static_cast<int>((int64_t(2 * i + 1) * m) / (int64_t(2) * n)); }

// Writes `block` (or only the pattern, without one) stretched onto the
// destination rectangle; negative extents on either side mirror the image.
bool Transfer(DeviceContext& dc, int x, int y, int w, int h, const Block* block, DWORD rop, int stretchMode) {
    // A zero extent is a successful no-op. Negative extents are normalised: x 10 with w -4 becomes
    // x 6 with w 4, and flipX then reads the source from its last column. This function always
    // returns true.
    if (w == 0 || h == 0) return true;
    bool flipX = w < 0;
    bool flipY = h < 0;
    if (flipX) { x += w; w = -w; }
    if (flipY) { y += h; h = -h; }
    Surface* s = dc.Target();
    if (!s) return true;
    // The selected brush's colour, or 0 with no brush or a null brush. Only PATCOPY and PATINVERT
    // read it, and those return early when the brush is null, so nothing is drawn then.
    const uint32_t pattern =
        dc.m_state.brush.object && !dc.m_state.brush.object->IsNull() ? PixelFromColor(dc.m_state.brush.object->m_color)
                                                                       : 0;
    const bool patternNull = !dc.m_state.brush.object || dc.m_state.brush.object->IsNull();
    if ((rop == PATCOPY || rop == PATINVERT) && patternNull) return true;
    // at is the unclipped top left; i and j are measured from it, so clipping removes pixels
    // without shifting the image.
    const POINT at = dc.ToSurface(x, y);
    const RECT target = ClipTo(RECT{at.x, at.y, at.x + w, at.y + h}, dc.ClipRect());
    if (target.right <= target.left || target.bottom <= target.top) return true;
    // Averaging happens only in HALFTONE mode and only when the source is larger than the
    // destination in either direction. Enlarging, or any other mode, samples the nearest pixel.
    const bool average = block && stretchMode == HALFTONE && (block->w > w || block->h > h);
    s->BeginRaw();
    for (LONG sy = target.top; sy < target.bottom; ++sy) {
        const int j = int(sy - at.y);
        uint32_t* row = s->Row(sy);
        for (LONG sx = target.left; sx < target.right; ++sx) {
            const int i = int(sx - at.x);
            uint32_t srcPixel = 0;
            if (block) {
                const int di = flipX ? w - 1 - i : i;
                const int dj = flipY ? h - 1 - j : j;
                if (average) {
                    // Shrinking in halftone mode averages the source pixels under the destination pixel.
                    const int x0 = int(int64_t(di) * block->w / w);
                    const int x1 = std::max(x0 + 1, int(int64_t(di + 1) * block->w / w));
                    const int y0 = int(int64_t(dj) * block->h / h);
                    const int y1 = std::max(y0 + 1, int(int64_t(dj + 1) * block->h / h));
                    uint64_t r = 0, g = 0, b = 0, n = 0;
                    for (int yy = y0; yy < y1; ++yy)
                        for (int xx = x0; xx < x1; ++xx) {
                            const size_t k = size_t(yy) * size_t(block->w) + size_t(xx);
                            if (!block->ok[k]) continue;
                            const uint32_t p = block->px[k];
                            r += (p >> 16) & 0xFF; g += (p >> 8) & 0xFF; b += p & 0xFF; ++n;
                        }
                    // None of the covered source pixels exist, so the destination pixel is kept.
                    if (!n) continue;
                    // Each channel is a rounded mean: red values 255 and 0 average to (255 + 1) /
                    // 2 = 128.
                    srcPixel = uint32_t(((r + n / 2) / n) << 16) | uint32_t(((g + n / 2) / n) << 8) |
                               uint32_t((b + n / 2) / n);
                } else {
                    // MapIndex samples the centre of each destination pixel. With 2 source rows
                    // over 4 destination rows, j 0..3 map to 0, 0, 1, 1, so each source row is
                    // drawn twice.
                    const size_t k = size_t(MapIndex(dj, h, block->h)) * size_t(block->w) +
                                     size_t(MapIndex(di, w, block->w));
                    if (!block->ok[k]) continue;  // nothing there to copy: the destination stays
                    srcPixel = block->px[k];
                }
            }
            // Without a block (PatBlt) srcPixel stays 0, which the pattern and destination codes
            // never read.
            row[sx] = ApplyRop(rop, srcPixel, row[sx] & kWhite, pattern);
        }
    }
    s->EndRaw();
    dc.WroteTarget();
    return true;
}

// Reads the source rectangle of a DIB (rows counted as the DIB counts them:
// from the bottom for a bottom-up DIB) into a block.
Block ReadDibBlock(const Dib& dib, int xSrc, int ySrc, int w, int h) {
    Block b(w, h);
    // For a bottom-up DIB, ySrc counts up from the bottom, so the block's top row is Height - ySrc
    // - h. With Height 10, ySrc 0 and h 2 that is row 8.
    const int top = dib.TopDown() ? ySrc : dib.Height() - ySrc - h;
    std::vector<uint32_t> row(size_t(dib.Width()));
    for (int j = 0; j < h; ++j) {
        const int r = top + j;
        // Rows the DIB does not hold stay unflagged, so the destination keeps its pixels there.
        if (!dib.HasRow(r)) continue;
        // Columns are clamped to the DIB, and x - xSrc places each pixel at its block column. With
        // xSrc -2 and w 4, only block columns 2 and 3 are filled.
        const int x0 = std::max(xSrc, 0);
        const int x1 = std::min(xSrc + w, dib.Width());
        if (x1 <= x0) continue;
        // The row buffer is as wide as the whole DIB, which bounds the x1 - x0 pixels read.
        dib.ReadRow(r, x0, x1 - x0, row.data());
        for (int x = x0; x < x1; ++x) {
            const size_t k = size_t(j) * size_t(w) + size_t(x - xSrc);
            b.px[k] = row[size_t(x - x0)];
            b.ok[k] = 1;
        }
    }
    return b;
}

// Draws through cairo with the DC's clip, given in surface coordinates, applied before the
// translation so the origin does not move it. The callback then works in logical coordinates.
// Antialiasing is off so edges are pure colours. The flush lets the raw pixel paths see what cairo
// wrote. An empty clip draws nothing.
template <class F>
void WithCairo(DeviceContext& dc, F draw) {
    Surface* s = dc.Target();
    if (!s) return;
    const RECT clip = dc.ClipRect();
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    cairo_t* cr = cairo_create(s->Cairo());
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    const POINT o = dc.ToSurface(0, 0);
    cairo_translate(cr, o.x, o.y);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s->Cairo());
    dc.WroteTarget();
}

// GetRValue, GetGValue and GetBValue split the COLORREF into bytes, which cairo takes as 0-1
// fractions.
void SetSource(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// A one-pixel line from a to b, b itself excluded, as GDI draws it.
void ThinLine(DeviceContext& dc, POINT a, POINT b, uint32_t pixel) {
    // Bresenham's line. The loop stops on reaching b before plotting it, so the end point is
    // excluded, and a == b draws nothing. Each point is checked against the clip separately.
    // Example: from (0,0) to (3,1) plots (0,0), (1,0), (2,1).
    Surface* s = dc.Target();
    if (!s) return;
    const RECT clip = dc.ClipRect();
    s->BeginRaw();
    LONG x = a.x, y = a.y;
    const LONG dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const LONG stepX = a.x < b.x ? 1 : -1, stepY = a.y < b.y ? 1 : -1;
    LONG err = dx + dy;
    while (x != b.x || y != b.y) {
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) s->Row(y)[x] = pixel;
        const LONG e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += stepX; }
        if (e2 <= dx) { err += dx; y += stepY; }
    }
    s->EndRaw();
    dc.WroteTarget();
}

}  // namespace

// The recorder sees the call before drawing, even with a null brush. A null brush then fills
// nothing but still reports success.
int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    auto b = LookupGdiObjectAs<GdiBrush>(brush);
    if (!rect || !b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (auto* recorder = RecorderOf(*dc)) recorder->OnFillRect(*dc, *rect, *b);
    if (!b->IsNull()) FillSurfaceRect(*dc, ToSurfaceRect(*dc, *rect), PixelFromColor(b->m_color));
    return 1;
}

// Draws four one-pixel strips inside the rectangle; the corners are painted twice in the same
// colour. An empty rectangle or a null brush succeeds without drawing.
int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    auto b = LookupGdiObjectAs<GdiBrush>(brush);
    if (!rect || !b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (auto* recorder = RecorderOf(*dc)) recorder->OnFrameRect(*dc, *rect, *b);
    if (rect->right <= rect->left || rect->bottom <= rect->top || b->IsNull()) return 1;
    const RECT r = ToSurfaceRect(*dc, *rect);
    const uint32_t p = PixelFromColor(b->m_color);
    FillSurfaceRect(*dc, RECT{r.left, r.top, r.right, r.top + 1}, p);
    FillSurfaceRect(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, p);
    FillSurfaceRect(*dc, RECT{r.left, r.top, r.left + 1, r.bottom}, p);
    FillSurfaceRect(*dc, RECT{r.right - 1, r.top, r.right, r.bottom}, p);
    return 1;
}

// Flips the 24 colour bits inside the clip; no brush or pen is involved.
BOOL WINAPI InvertRect(HDC hdc, const RECT* rect) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (auto* recorder = RecorderOf(*dc)) recorder->OnInvertRect(*dc, *rect);
    ForEachPixel(*dc, ToSurfaceRect(*dc, *rect), [](uint32_t d) { return ~d; });
    return TRUE;
}

// The recorder receives the coordinates as given, before they are swapped into order.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (auto* recorder = RecorderOf(*dc)) recorder->OnRectangle(*dc, left, top, right, bottom);
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const RECT r = ToSurfaceRect(*dc, RECT{left, top, right, bottom});
    auto& pen = dc->m_state.pen.object;
    auto& brush = dc->m_state.brush.object;
    if (!pen || pen->IsNull()) {
        // Without a pen GDI fills one pixel short on the right and bottom.
        if (brush && !brush->IsNull())
            FillSurfaceRect(*dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, PixelFromColor(brush->m_color));
        return TRUE;
    }
    // A pen width of 0 draws as 1. The border lies inside the rectangle and the fill is inset by
    // it: for {0,0,10,10} with width 2, the fill covers 2..8 and the border covers rows 0-1, rows
    // 8-9 and the matching columns.
    const LONG w = std::max(pen->m_width, 1);
    if (brush && !brush->IsNull())
        FillSurfaceRect(*dc, RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, PixelFromColor(brush->m_color));
    const uint32_t p = PixelFromColor(pen->m_color);
    FillSurfaceRect(*dc, RECT{r.left, r.top, r.right, r.top + w}, p);
    FillSurfaceRect(*dc, RECT{r.left, r.bottom - w, r.right, r.bottom}, p);
    FillSurfaceRect(*dc, RECT{r.left, r.top, r.left + w, r.bottom}, p);
    FillSurfaceRect(*dc, RECT{r.right - w, r.top, r.right, r.bottom}, p);
    return TRUE;
}

// Shapes narrower or shorter than 2 pixels draw nothing.
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (auto* recorder = RecorderOf(*dc)) recorder->OnEllipse(*dc, left, top, right, bottom);
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right - left < 2 || bottom - top < 2) return TRUE;
    auto pen = dc->m_state.pen.object;
    auto brush = dc->m_state.brush.object;
    WithCairo(*dc, [&](cairo_t* cr) {
        // Radii are half of the extent minus one, so the outline stays left of the excluded right
        // and bottom edges: 0..10 gives centre 5 and radius 4.5. The scale is restored before
        // stroking so the pen width is not scaled. fill_preserve keeps the path for the stroke,
        // and new_path clears it.
        const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
        const double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cr);
        if (brush && !brush->IsNull()) {
            SetSource(cr, brush->m_color);
            cairo_fill_preserve(cr);
        }
        if (pen && !pen->IsNull()) {
            SetSource(cr, pen->m_color);
            cairo_set_line_width(cr, std::max(pen->m_width, 1));
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
    });
    return TRUE;
}

// Only stores the logical position; nothing is drawn or recorded.
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->m_state.currentPos;
    dc->m_state.currentPos = POINT{x, y};
    return TRUE;
}

// The current position moves even with a null pen, so the next LineTo starts from here. Width 1 or
// less uses ThinLine, which leaves out the end point. Wider pens stroke through pixel centres
// (+0.5) with round caps, and the caps cover the end point.
BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (auto* recorder = RecorderOf(*dc)) recorder->OnLineTo(*dc, x, y);
    const POINT from = dc->m_state.currentPos;
    dc->m_state.currentPos = POINT{x, y};
    auto pen = dc->m_state.pen.object;
    if (!pen || pen->IsNull()) return TRUE;
    if (pen->m_width <= 1) {
        ThinLine(*dc, dc->ToSurface(from.x, from.y), dc->ToSurface(x, y), PixelFromColor(pen->m_color));
        return TRUE;
    }
    WithCairo(*dc, [&](cairo_t* cr) {
        SetSource(cr, pen->m_color);
        cairo_set_line_width(cr, pen->m_width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
        cairo_line_to(cr, x + 0.5, y + 0.5);
        cairo_stroke(cr);
    });
    return TRUE;
}

// Only pattern and destination codes are accepted. The stretch mode is passed on but unused, since
// there is no source block.
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (RopNeedsSource(rop) || !RopKnown(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (auto* recorder = RecorderOf(*dc)) recorder->OnPatBlt(*dc, x, y, width, height, rop);
    return Transfer(*dc, x, y, width, height, nullptr, rop, dc->m_state.stretchMode) ? TRUE : FALSE;
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

// Pattern-only codes never look up `src`, so a null source DC works for them.
BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, DWORD rop) {
    auto dc = LookupDc(dest);
    if (!dc) return FALSE;
    if (!RopKnown(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!RopNeedsSource(rop)) {
        if (auto* recorder = RecorderOf(*dc)) recorder->OnPatBlt(*dc, x, y, width, height, rop);
        return Transfer(*dc, x, y, width, height, nullptr, rop, dc->m_state.stretchMode);
    }
    auto source = LookupDc(src);
    if (!source) return FALSE;
    // A zero source extent succeeds without drawing or recording.
    if (srcWidth == 0 || srcHeight == 0) return TRUE;
    // A mirrored source turns into a mirrored destination.
    if (srcWidth < 0) { xSrc += srcWidth; srcWidth = -srcWidth; width = -width; x -= width; }
    if (srcHeight < 0) { ySrc += srcHeight; srcHeight = -srcHeight; height = -height; y -= height; }
    if (auto* recorder = RecorderOf(*dc))
        recorder->OnStretchBlt(*dc, x, y, width, height, *source, xSrc, ySrc, srcWidth, srcHeight, rop);
    // The source is read whole first, so a DC may copy onto itself.
    Block block = ReadBlock(*source, xSrc, ySrc, srcWidth, srcHeight);
    return Transfer(*dc, x, y, width, height, &block, rop, dc->m_state.stretchMode) ? TRUE : FALSE;
}

// A point outside the DC's clip gives CLR_INVALID even when it lies on the surface.
COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    auto dc = LookupDc(hdc);
    if (!dc) return CLR_INVALID;
    Surface* s = dc->Target();
    const POINT p = dc->ToSurface(x, y);
    const RECT clip = dc->ClipRect();
    if (!s || p.x < clip.left || p.x >= clip.right || p.y < clip.top || p.y >= clip.bottom) return CLR_INVALID;
    return s->GetPixelColor(p.x, p.y);
}

// Points outside the clip are refused before recording. The return value is the requested colour
// with its top byte dropped.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = LookupDc(hdc);
    if (!dc) return CLR_INVALID;
    const POINT p = dc->ToSurface(x, y);
    const RECT clip = dc->ClipRect();
    if (!dc->Target() || p.x < clip.left || p.x >= clip.right || p.y < clip.top || p.y >= clip.bottom)
        return CLR_INVALID;
    if (auto* recorder = RecorderOf(*dc)) recorder->OnSetPixel(*dc, x, y, color);
    FillSurfaceRect(*dc, RECT{p.x, p.y, p.x + 1, p.y + 1}, PixelFromColor(color));
    return color & 0xFFFFFF;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                             UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    auto dib = Dib::FromInfo(info, bits, usage, startScan, lines);
    // width and height arrive as DWORD, so a negative int becomes huge and is refused by the
    // kMaxDimension check.
    if (!dib || width > DWORD(Dib::kMaxDimension) || height > DWORD(Dib::kMaxDimension)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int w = int(width), h = int(height);
    if (auto* recorder = RecorderOf(*dc))
        recorder->OnSetDIBitsToDevice(*dc, xDest, yDest, w, h, xSrc, ySrc, *dib, startScan, lines);
    if (w > 0 && h > 0) {
        Block block = ReadDibBlock(*dib, xSrc, ySrc, w, h);
        // Always uses plain copy with nearest sampling, whatever raster mode or stretch mode the
        // DC holds.
        Transfer(*dc, xDest, yDest, w, h, &block, SRCCOPY, COLORONCOLOR);
    }
    return static_cast<int>(std::min<UINT>(lines, UINT(dib->Height()) - startScan));
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                         DWORD rop) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    // The whole picture is described, from scan 0 through |biHeight| lines. A null info yields no
    // DIB instead of being read.
    auto dib = info ? Dib::FromInfo(info, bits, usage, 0, UINT(std::abs(info->bmiHeader.biHeight))) : std::nullopt;
    if (!dib || !RopKnown(rop) || std::abs(srcWidth) > Dib::kMaxDimension ||
        std::abs(srcHeight) > Dib::kMaxDimension) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (auto* recorder = RecorderOf(*dc))
        recorder->OnStretchDIBits(*dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, *dib, rop);
    // A zero source extent returns 0 after the recorder has seen the call. Otherwise the
    // normalised, positive source height is reported.
    if (srcWidth == 0 || srcHeight == 0) return 0;
    if (srcWidth < 0) { xSrc += srcWidth; srcWidth = -srcWidth; destWidth = -destWidth; xDest -= destWidth; }
    if (srcHeight < 0) { ySrc += srcHeight; srcHeight = -srcHeight; destHeight = -destHeight; yDest -= destHeight; }
    Block block = ReadDibBlock(*dib, xSrc, ySrc, srcWidth, srcHeight);
    Transfer(*dc, xDest, yDest, destWidth, destHeight, &block, rop, dc->m_state.stretchMode);
    return srcHeight;
}

namespace {

// One colour channel of `s` over `d` at alpha `a` (0-255), rounded.
uint32_t BlendChannel(uint32_t s, uint32_t d, uint32_t a) { return (s * a + d * (255 - a) + 127) / 255; }

}  // namespace

BOOL DrawAlphaPixels(HDC hdc, int x, int y, int cx, int cy, std::span<const uint32_t> argb, int width, int height) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (width < 0 || height < 0 || cx < 0 || cy < 0 || argb.size() < size_t(width) * size_t(height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Surface* s = dc->Target();
    // Zero sizes succeed without drawing, but only after the sizes and pixel count have been
    // validated.
    if (!s || width == 0 || height == 0 || cx == 0 || cy == 0) return TRUE;
    const POINT at = dc->ToSurface(x, y);
    const RECT target = ClipTo(RECT{at.x, at.y, at.x + cx, at.y + cy}, dc->ClipRect());
    if (target.right <= target.left || target.bottom <= target.top) return TRUE;
    s->BeginRaw();
    for (LONG sy = target.top; sy < target.bottom; ++sy) {
        // Rows and columns pick the nearest source pixel with MapIndex, the same centre sampling
        // Transfer uses when stretching.
        const uint32_t* source = argb.data() + size_t(MapIndex(int(sy - at.y), cy, height)) * size_t(width);
        uint32_t* row = s->Row(sy);
        for (LONG sx = target.left; sx < target.right; ++sx) {
            const uint32_t p = source[MapIndex(int(sx - at.x), cx, width)];
            // Alpha 0 skips the pixel. Otherwise each channel is blended rounded and the top byte
            // of the written pixel is 0: s 255 over d 0 at alpha 128 gives (32640 + 127) / 255 =
            // 128.
            const uint32_t a = p >> 24;
            if (a == 0) continue;
            const uint32_t d = row[sx];
            row[sx] = BlendChannel((p >> 16) & 0xFF, (d >> 16) & 0xFF, a) << 16 |
                      BlendChannel((p >> 8) & 0xFF, (d >> 8) & 0xFF, a) << 8 | BlendChannel(p & 0xFF, d & 0xFF, a);
        }
    }
    s->EndRaw();
    dc->WroteTarget();
    return TRUE;
}
