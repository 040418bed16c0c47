// Recording drawing calls and playing them again.
#include "Platform/gdi/DcRecorder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"

namespace {

// memcmp compares every byte of the struct, including the face-name buffer past its terminator.
bool SameFont(const LOGFONTW& a, const LOGFONTW& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SamePoint(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// Every recorded call starts from a snapshot of the DC's state at the moment of drawing, which
// PlayDrawCall puts back before replaying.
DrawCall Call(DrawOp op, DeviceContext& dc) {
    DrawCall call;
    call.op = op;
    call.state = CaptureDrawState(dc);
    return call;
}

// Puts the recorded state into the DC; the objects are the DC's own copies.
void ApplyState(DeviceContext& dc, const DrawState& s) {
    // The state is written straight into m_state rather than selected through handles; each object
    // slot gets a null handle and a freshly made object.
    auto& st = dc.m_state;
    st.textColor = s.textColor;
    st.bkColor = s.bkColor;
    st.bkMode = s.bkMode;
    st.textAlign = s.textAlign;
    st.stretchMode = s.stretchMode;
    st.viewportOrg = s.viewportOrg;
    st.currentPos = s.currentPos;
    st.userClip = s.clip;
    st.brush = {nullptr, std::make_shared<GdiBrush>(s.brushStyle, s.brushColor)};
    st.pen = {nullptr, std::make_shared<GdiPen>(s.penStyle, s.penWidth, s.penColor)};
    st.font = {nullptr, std::make_shared<GdiFont>(s.font)};
}

// A 24-bit DIB header over recorded pixels.
BITMAPINFO InfoOf(const DrawPixels& p) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = p.width;
    // A negative height marks top-down rows in BITMAPINFOHEADER: a top-down block of height 10
    // gives -10.
    info.bmiHeader.biHeight = p.topDown ? -p.height : p.height;
    info.bmiHeader.biPlanes = 1;
    // 24 bits matches the packed rows that CapturePixels and OnStretchBlt produce.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace

// Clip presence is compared before the rectangles, so a clip is only read when both states hold
// one.
bool DrawState::operator==(const DrawState& o) const {
    return textColor == o.textColor && bkColor == o.bkColor && bkMode == o.bkMode && textAlign == o.textAlign &&
           stretchMode == o.stretchMode && SamePoint(viewportOrg, o.viewportOrg) &&
           SamePoint(currentPos, o.currentPos) && clip.has_value() == o.clip.has_value() &&
           (!clip || SameRect(*clip, *o.clip)) && brushStyle == o.brushStyle && brushColor == o.brushColor &&
           penStyle == o.penStyle && penWidth == o.penWidth && penColor == o.penColor && SameFont(font, o.font);
}

bool DrawCall::operator==(const DrawCall& o) const {
    return op == o.op && state == o.state && SameRect(rect, o.rect) && x == o.x && y == o.y && width == o.width &&
           height == o.height && xSrc == o.xSrc && ySrc == o.ySrc && srcWidth == o.srcWidth &&
           srcHeight == o.srcHeight && rop == o.rop && format == o.format && color == o.color &&
           brushStyle == o.brushStyle && brushColor == o.brushColor && text == o.text && pixels == o.pixels;
}

DrawState CaptureDrawState(DeviceContext& dc) {
    const auto& st = dc.m_state;
    DrawState s;
    s.textColor = st.textColor;
    s.bkColor = st.bkColor;
    s.bkMode = st.bkMode;
    s.textAlign = st.textAlign;
    s.stretchMode = st.stretchMode;
    s.viewportOrg = st.viewportOrg;
    s.currentPos = st.currentPos;
    s.clip = st.userClip;
    // A DC with no brush object records BS_NULL and leaves brushColor at its default; a missing
    // pen and font are handled the same way.
    if (st.brush.object) {
        s.brushStyle = st.brush.object->m_style;
        s.brushColor = st.brush.object->m_color;
    } else {
        s.brushStyle = BS_NULL;
    }
    if (st.pen.object) {
        s.penStyle = st.pen.object->m_style;
        s.penWidth = st.pen.object->m_width;
        s.penColor = st.pen.object->m_color;
    } else {
        s.penStyle = PS_NULL;
    }
    if (st.font.object) s.font = st.font.object->m_font;
    return s;
}

DrawPixels CapturePixels(const Dib& dib, UINT startScan, UINT lines) {
    DrawPixels p;
    p.width = dib.Width();
    p.height = dib.Height();
    p.topDown = dib.TopDown();
    p.firstScan = startScan;
    p.scanCount = startScan < UINT(dib.Height()) ? std::min<UINT>(lines, UINT(dib.Height()) - startScan) : 0;
    const size_t rowBytes = p.RowBytes();
    // Zero-filled, so rows the DIB doesn't hold (HasRow false) stay black.
    p.rows.assign(rowBytes * p.scanCount, 0);
    std::vector<uint32_t> row(size_t(p.width));
    for (UINT i = 0; i < p.scanCount; ++i) {
        const UINT scan = startScan + i;
        // Scan numbers count from the bottom of a bottom-up DIB: with height 100, scan 0 is row 99
        // from the top.
        const int fromTop = p.topDown ? int(scan) : p.height - 1 - int(scan);
        if (!dib.HasRow(fromTop)) continue;
        dib.ReadRow(fromTop, 0, p.width, row.data());
        Dib::PackRow(row.data(), p.width, 24, p.rows.data() + rowBytes * i);
    }
    return p;
}

// Only the brush's style and colour are copied, so the recording does not depend on the brush
// object staying alive.
void DcRecorder::OnFillRect(DeviceContext& dc, const RECT& rect, const GdiBrush& brush) {
    DrawCall call = Call(DrawOp::eFillRect, dc);
    call.rect = rect;
    call.brushStyle = brush.m_style;
    call.brushColor = brush.m_color;
    Record(std::move(call));
}

void DcRecorder::OnFrameRect(DeviceContext& dc, const RECT& rect, const GdiBrush& brush) {
    DrawCall call = Call(DrawOp::eFrameRect, dc);
    call.rect = rect;
    call.brushStyle = brush.m_style;
    call.brushColor = brush.m_color;
    Record(std::move(call));
}

void DcRecorder::OnInvertRect(DeviceContext& dc, const RECT& rect) {
    DrawCall call = Call(DrawOp::eInvertRect, dc);
    call.rect = rect;
    Record(std::move(call));
}

void DcRecorder::OnRectangle(DeviceContext& dc, int left, int top, int right, int bottom) {
    DrawCall call = Call(DrawOp::eRectangle, dc);
    call.rect = RECT{left, top, right, bottom};
    Record(std::move(call));
}

void DcRecorder::OnEllipse(DeviceContext& dc, int left, int top, int right, int bottom) {
    DrawCall call = Call(DrawOp::eEllipse, dc);
    call.rect = RECT{left, top, right, bottom};
    Record(std::move(call));
}

// Only the end point is stored; the line's start is the current position captured in the state.
void DcRecorder::OnLineTo(DeviceContext& dc, int x, int y) {
    DrawCall call = Call(DrawOp::eLineTo, dc);
    call.x = x;
    call.y = y;
    Record(std::move(call));
}

void DcRecorder::OnPatBlt(DeviceContext& dc, int x, int y, int width, int height, DWORD rop) {
    DrawCall call = Call(DrawOp::ePatBlt, dc);
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.rop = rop;
    Record(std::move(call));
}

void DcRecorder::OnStretchBlt(DeviceContext& dc, int x, int y, int width, int height, DeviceContext& source,
                              int xSrc, int ySrc, int srcWidth, int srcHeight, DWORD rop) {
    // Empty or oversized source blocks are dropped without a record, which also bounds the buffer
    // at kMaxDimension squared pixels.
    if (srcWidth <= 0 || srcHeight <= 0 || srcWidth > Dib::kMaxDimension || srcHeight > Dib::kMaxDimension) return;
    // The source pixels are copied into the call, so playback needs no source DC and replays the
    // block through StretchDIBits.
    DrawCall call = Call(DrawOp::eStretchDIBits, dc);
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.srcWidth = srcWidth;
    call.srcHeight = srcHeight;
    call.rop = rop;
    // The source block as a top-down DIB of its own.
    DrawPixels& p = call.pixels;
    p.width = srcWidth;
    p.height = srcHeight;
    p.topDown = true;
    p.scanCount = UINT(srcHeight);
    const size_t rowBytes = p.RowBytes();
    // Filled with 0xFF, so parts of the block outside the source's device rectangle, or a source
    // without a surface, play back as white.
    p.rows.assign(rowBytes * size_t(srcHeight), 0xFF);
    if (Surface* s = source.Target()) {
        const RECT bounds = source.DeviceRect();
        // ToSurface gives the surface pixel of the logical source origin; each row and column is
        // then checked against the device bounds.
        const POINT at = source.ToSurface(xSrc, ySrc);
        // Row reads happen only between BeginRaw and EndRaw.
        s->BeginRaw();
        for (int j = 0; j < srcHeight; ++j) {
            const LONG sy = at.y + j;
            if (sy < bounds.top || sy >= bounds.bottom) continue;
            const uint32_t* row = s->Row(sy);
            uint8_t* out = p.rows.data() + rowBytes * size_t(j);
            for (int i = 0; i < srcWidth; ++i) {
                const LONG sx = at.x + i;
                if (sx < bounds.left || sx >= bounds.right) continue;
                const uint32_t px = row[sx];
                // The bytes go low to high: a pixel 0x00112233 is stored as 33, 22, 11.
                out[3 * i] = uint8_t(px);
                out[3 * i + 1] = uint8_t(px >> 8);
                out[3 * i + 2] = uint8_t(px >> 16);
            }
        }
        s->EndRaw();
    }
    Record(std::move(call));
}

void DcRecorder::OnSetPixel(DeviceContext& dc, int x, int y, COLORREF color) {
    DrawCall call = Call(DrawOp::eSetPixel, dc);
    call.x = x;
    call.y = y;
    call.color = color;
    Record(std::move(call));
}

void DcRecorder::OnTextOut(DeviceContext& dc, int x, int y, std::u16string_view text) {
    DrawCall call = Call(DrawOp::eTextOut, dc);
    call.x = x;
    call.y = y;
    call.text = text;
    Record(std::move(call));
}

void DcRecorder::OnDrawText(DeviceContext& dc, std::u16string_view text, const RECT& rect, UINT format) {
    // Measuring draws nothing.
    if (format & DT_CALCRECT) return;
    DrawCall call = Call(DrawOp::eDrawText, dc);
    call.text = text;
    call.rect = rect;
    call.format = format;
    Record(std::move(call));
}

void DcRecorder::OnSetDIBitsToDevice(DeviceContext& dc, int xDest, int yDest, int width, int height, int xSrc,
                                     int ySrc, const Dib& dib, UINT startScan, UINT lines) {
    DrawCall call = Call(DrawOp::eSetDIBitsToDevice, dc);
    call.x = xDest;
    call.y = yDest;
    call.width = width;
    call.height = height;
    call.xSrc = xSrc;
    call.ySrc = ySrc;
    // Only the requested scans are copied, and firstScan keeps their start so playback passes the
    // same range.
    call.pixels = CapturePixels(dib, startScan, lines);
    Record(std::move(call));
}

void DcRecorder::OnStretchDIBits(DeviceContext& dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                                 int ySrc, int srcWidth, int srcHeight, const Dib& dib, DWORD rop) {
    DrawCall call = Call(DrawOp::eStretchDIBits, dc);
    call.x = xDest;
    call.y = yDest;
    call.width = destWidth;
    call.height = destHeight;
    call.xSrc = xSrc;
    call.ySrc = ySrc;
    call.srcWidth = srcWidth;
    call.srcHeight = srcHeight;
    call.rop = rop;
    // The whole DIB is captured; the source rectangle is kept in xSrc, ySrc, srcWidth and
    // srcHeight for playback to select from it.
    call.pixels = CapturePixels(dib, 0, UINT(dib.Height()));
    Record(std::move(call));
}

BOOL PlayDrawCall(HDC hdc, const DrawCall& call) {
    // An unknown handle fails at once, before any state is touched.
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    // The played call must not be recorded again by a recording DC.
    auto extension = std::exchange(dc->m_extension, nullptr);
    // The full state is saved so the replay leaves the DC's colours, objects, clip and position as
    // they were.
    DeviceContext::State saved = dc->m_state;
    ApplyState(*dc, call.state);
    BOOL ok = FALSE;
    switch (call.op) {
    case DrawOp::eFillRect:
    case DrawOp::eFrameRect: {
        LOGBRUSH lb{call.brushStyle, call.brushColor, 0};
        // A temporary brush is made from the recorded style and colour and deleted after use; if
        // it can't be made, ok stays FALSE.
        HBRUSH brush = CreateBrushIndirect(&lb);
        if (!brush) break;
        ok = call.op == DrawOp::eFillRect ? FillRect(hdc, &call.rect, brush) : FrameRect(hdc, &call.rect, brush);
        DeleteObject(brush);
        break;
    }
    case DrawOp::eInvertRect: ok = InvertRect(hdc, &call.rect); break;
    case DrawOp::eRectangle:
        ok = Rectangle(hdc, call.rect.left, call.rect.top, call.rect.right, call.rect.bottom);
        break;
    case DrawOp::eEllipse: ok = Ellipse(hdc, call.rect.left, call.rect.top, call.rect.right, call.rect.bottom); break;
    case DrawOp::eLineTo: ok = LineTo(hdc, call.x, call.y); break;
    case DrawOp::ePatBlt: ok = PatBlt(hdc, call.x, call.y, call.width, call.height, call.rop); break;
    case DrawOp::eSetPixel: ok = SetPixel(hdc, call.x, call.y, call.color) != CLR_INVALID; break;
    case DrawOp::eTextOut:
        ok = TextOutW(hdc, call.x, call.y, call.text.c_str(), static_cast<int>(call.text.size()));
        break;
    case DrawOp::eDrawText: {
        // DrawTextW takes a writable rectangle, so a copy is passed and the recorded call stays
        // unchanged.
        RECT rect = call.rect;
        ok = DrawTextW(hdc, call.text.c_str(), static_cast<int>(call.text.size()), &rect, call.format) != 0;
        break;
    }
    case DrawOp::eSetDIBitsToDevice:
    case DrawOp::eStretchDIBits: {
        const DrawPixels& p = call.pixels;
        // Pixels without a size, or whose buffer doesn't hold exactly scanCount rows, fail with
        // ERROR_INVALID_DATA; a zero scanCount with an empty buffer passes this check.
        if (p.width <= 0 || p.height <= 0 || p.rows.size() != p.RowBytes() * p.scanCount) {
            SetLastError(ERROR_INVALID_DATA);
            break;
        }
        const BITMAPINFO info = InfoOf(p);
        if (call.op == DrawOp::eSetDIBitsToDevice) {
            ok = SetDIBitsToDevice(hdc, call.x, call.y, DWORD(call.width), DWORD(call.height), call.xSrc, call.ySrc,
                                   p.firstScan, p.scanCount, p.rows.data(), &info, DIB_RGB_COLORS) != 0;
        } else {
            ok = StretchDIBits(hdc, call.x, call.y, call.width, call.height, call.xSrc, call.ySrc, call.srcWidth,
                               call.srcHeight, p.rows.data(), &info, DIB_RGB_COLORS, call.rop) != 0;
        }
        break;
    }
    }
    // Every case breaks to here, so state and extension are restored on success and failure alike.
    dc->m_state = std::move(saved);
    dc->m_extension = std::move(extension);
    return ok;
}
