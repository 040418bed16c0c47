// One printed page of the rendering plug-in: three 8-bit ink planes (cyan,
// magenta, yellow) filled row by row from 24-bit pixels, with landscape pages
// turned a quarter turn into the portrait planes and pages turned by 180
// degrees for printers that feed the other way round.
#pragma once

#include <cstdint>

#include "Windows/RenderPlugin/ColumnBlock.h"
#include "Windows/RenderPlugin/PageMemory.h"

class PageBuffer {
public:
    // The plane geometry; the value goes into byte 3 of every page header.
    enum SizeMode : int { eFullPage = 0, eSmallPage = 1 };
    enum Orientation { ePortrait, eLandscape };
    enum Turn { eUpright, eFlipped };
    // The byte order of an incoming pixel; the plug-in's surface is BGR.
    enum class PixelOrder { eRgb, eBgr };

    static constexpr int kFullPageWidth = 1248;
    static constexpr int kFullPageHeight = 1856;
    static constexpr int kSmallPageWidth = 1100;
    static constexpr int kSmallPageHeight = 1635;
    static constexpr int kPlaneCount = 3;

    PageBuffer() = default;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    // Records `mode` and gives the buffer planes of its geometry. Planes that
    // already have that geometry are kept (a document's planes are reused by
    // the next one). False for an unknown mode (still recorded) and when the
    // planes cannot be allocated; the buffer then holds no planes of another
    // geometry, so a page header never contradicts the planes behind it.
    bool SetSizeMode(int mode);

    // Three new planes of width x height bytes (contents undefined until
    // Reset). False for a dimension outside 1..32767 or when memory runs out;
    // the old planes then stay. Orientation, line, size mode and the shrink
    // flag are left alone.
    bool Allocate(int width, int height);

    // Releases the planes and clears the sizes and both orientation flags;
    // false when there were none.
    bool Free();

    bool SetOrientation(Orientation orientation, Turn turn);

    // Starts a page: no ink anywhere, the next row at the orientation's first
    // line. False without planes.
    bool Reset();

    // Adds one row of 3-byte pixels (`byteCount` is taken as a 16-bit signed
    // count). Ink is 255 minus the colour byte. Rows beyond the page are
    // dropped and still answer true; false only without planes or pixels.
    bool AddLine(const uint8_t* pixels, int32_t byteCount, PixelOrder order);

    // 0 cyan, 1 magenta, 2 yellow; null for another index or without planes.
    uint8_t* GetPlane(int index);
    const uint8_t* GetPlane(int index) const;
    // Bytes of one plane; 0 without planes.
    int32_t GetPlaneSize() const;
    int GetSizeMode() const { return sizeMode; }

    // Shrinks the picture inside each plane (see PictureShrink.h). All three
    // planes shrink or none does: the work memory is obtained before any
    // plane changes. False without planes, for a geometry too small to hold
    // the shrunk picture, or when memory runs out.
    bool ShrinkPlanes();
    // The same for one plane (0..2).
    bool ShrinkPlane(int index);

    bool HasPlanes() const { return m_planes[0] != nullptr; }
    int Width() const { return width; }
    int Height() const { return height; }
    int Line() const { return line; }
    bool IsLandscape() const { return landscape; }
    bool IsFlipped() const { return flipped; }
    bool GetShrink() const { return shrink; }
    void SetShrink(bool value) { shrink = value; }

private:
    void ReleasePlanes();
    PlaneSet Planes() const;
    // Writes the landscape columns still gathered into the planes; every
    // operation that reads the planes or changes the mapping does it first.
    void SettleColumns() const;

    int16_t width = 0;
    int16_t height = 0;
    PageMemory m_planes[kPlaneCount];
    int32_t planeSize = 0;
    int16_t line = 0;
    bool landscape = false;
    bool flipped = false;
    int sizeMode = eFullPage;
    bool shrink = false;
    // Landscape rows on their way into the planes (none when its memory
    // could not be had: the rows then go straight in, column by column).
    mutable ColumnBlock m_columns;
};
