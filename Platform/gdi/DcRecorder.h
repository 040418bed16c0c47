// Drawing that a DC keeps as it draws. A printer DC's pages travel to the
// spooler as the drawing calls that made them, so its extension is a
// recorder: each drawing call reports itself, with the state of the DC it
// draws with, before it draws. Played again onto a DC of the same size (in
// any process) the calls give the same pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/gdi/DeviceContext.h"
#include "Platform/gdi/Dib.h"

enum class DrawOp : uint16_t {
    eFillRect = 1,
    eFrameRect = 2,
    eInvertRect = 3,
    eRectangle = 4,
    eEllipse = 5,
    eLineTo = 6,
    ePatBlt = 7,
    eSetPixel = 8,
    eTextOut = 9,
    eDrawText = 10,
    eSetDIBitsToDevice = 11,
    eStretchDIBits = 12,
};

// The DC state a drawing call draws with.
struct DrawState {
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int32_t bkMode = OPAQUE;
    uint32_t textAlign = TA_LEFT | TA_TOP;
    int32_t stretchMode = BLACKONWHITE;
    POINT viewportOrg{0, 0};
    POINT currentPos{0, 0};
    std::optional<RECT> clip;  // device coordinates
    uint32_t brushStyle = BS_SOLID;
    COLORREF brushColor = RGB(255, 255, 255);
    int32_t penStyle = PS_SOLID;
    int32_t penWidth = 1;
    COLORREF penColor = RGB(0, 0, 0);
    LOGFONTW font{};

    bool operator==(const DrawState&) const;
};

// Pixels a call copies: `height` rows of `width` 24-bit pixels (B, G, R,
// rows padded to 4 bytes), stored as the DIB's scan lines `firstScan` on
// (scan 0 is the bottom row unless `topDown`).
struct DrawPixels {
    int32_t width = 0;
    int32_t height = 0;  // rows of the whole DIB
    bool topDown = false;
    uint32_t firstScan = 0;
    uint32_t scanCount = 0;
    std::vector<uint8_t> rows;

    bool operator==(const DrawPixels&) const = default;
    // Bytes `rows` must hold.
    size_t RowBytes() const { return Dib::RowBytes(width, 24); }
};

// One drawing call with its arguments; which fields count depends on `op`:
//   FillRect, FrameRect: rect, brush style and colour
//   InvertRect: rect;  Rectangle, Ellipse: rect (the bounds)
//   LineTo: x, y (from the state's current position);  SetPixel: x, y, color
//   PatBlt: x, y, width, height, rop
//   TextOut: x, y, text;  DrawText: rect, text, format
//   SetDIBitsToDevice: x, y, width, height, xSrc, ySrc, pixels
//   StretchDIBits: x, y, width, height, xSrc, ySrc, srcWidth, srcHeight, rop, pixels
struct DrawCall {
    DrawOp op = DrawOp::eFillRect;
    DrawState state;
    RECT rect{0, 0, 0, 0};
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t xSrc = 0;
    int32_t ySrc = 0;
    int32_t srcWidth = 0;
    int32_t srcHeight = 0;
    uint32_t rop = 0;
    uint32_t format = 0;
    COLORREF color = 0;
    uint32_t brushStyle = BS_SOLID;
    COLORREF brushColor = 0;
    std::u16string text;
    DrawPixels pixels;

    bool operator==(const DrawCall&) const;
};

class DcRecorder : public DcExtension {
public:
    // What the drawing calls report, after checking their arguments and
    // before drawing.
    void OnFillRect(DeviceContext& dc, const RECT& rect, const GdiBrush& brush);
    void OnFrameRect(DeviceContext& dc, const RECT& rect, const GdiBrush& brush);
    void OnInvertRect(DeviceContext& dc, const RECT& rect);
    void OnRectangle(DeviceContext& dc, int left, int top, int right, int bottom);
    void OnEllipse(DeviceContext& dc, int left, int top, int right, int bottom);
    void OnLineTo(DeviceContext& dc, int x, int y);
    void OnPatBlt(DeviceContext& dc, int x, int y, int width, int height, DWORD rop);
    // A transfer from another DC: its pixels are taken now (those outside the
    // source's device area as white).
    void OnStretchBlt(DeviceContext& dc, int x, int y, int width, int height, DeviceContext& source, int xSrc,
                      int ySrc, int srcWidth, int srcHeight, DWORD rop);
    void OnSetPixel(DeviceContext& dc, int x, int y, COLORREF color);
    void OnTextOut(DeviceContext& dc, int x, int y, std::u16string_view text);
    void OnDrawText(DeviceContext& dc, std::u16string_view text, const RECT& rect, UINT format);
    void OnSetDIBitsToDevice(DeviceContext& dc, int xDest, int yDest, int width, int height, int xSrc, int ySrc,
                             const Dib& dib, UINT startScan, UINT lines);
    void OnStretchDIBits(DeviceContext& dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                         int ySrc, int srcWidth, int srcHeight, const Dib& dib, DWORD rop);

protected:
    virtual void Record(DrawCall call) = 0;
};

// The DC's recorder, or null for a DC that only draws.
inline DcRecorder* RecorderOf(DeviceContext& dc) { return dynamic_cast<DcRecorder*>(dc.m_extension.get()); }

// The state `dc` draws with now.
DrawState CaptureDrawState(DeviceContext& dc);

// A DIB's scan lines as 24-bit rows.
DrawPixels CapturePixels(const Dib& dib, UINT startScan, UINT lines);

// Draws a recorded call on `hdc` with the call's state, as the original
// call drew on its own DC; the DC's state is restored afterwards. False when
// the call was refused (the original would have been refused as well).
BOOL PlayDrawCall(HDC hdc, const DrawCall& call);
