// Landscape rows of the page buffer become plane columns. Written straight
// into the planes, a column touches one byte of every plane row; the block
// instead gathers up to kColumns neighbouring columns as rows of its own
// and then writes them into the planes with one cache-blocked transpose.
#pragma once

#include <cstdint>

#include "Windows/RenderPlugin/PageMemory.h"

// The planes the block writes into: three of `width` columns.
struct PlaneSet {
    uint8_t* plane[3];
    int width;
};

class ColumnBlock {
public:
    static constexpr int kColumns = 64;
    // Which way successive columns run: an upright landscape page fills
    // them right to left, a flipped one left to right.
    enum class Direction { eLeftwards, eRightwards };

    // Room for columns of up to `height` rows; false, with no room at all,
    // when memory runs out or the height is not positive.
    bool Allocate(int height);
    void Release();
    bool IsReady() const { return m_memory != nullptr; }
    bool IsEmpty() const { return m_columns == 0; }

    // The place of the next column, plane column `column`, whose plane rows
    // firstRow .. firstRow + rows - 1 are written: one pointer per plane, to
    // where plane row 0 of that column goes. A column that does not continue
    // the gathered ones, or covers other rows, first writes those out.
    void NextColumn(int column, int firstRow, int rows, Direction direction, const PlaneSet& planes,
                    uint8_t* out[3]);

    // Writes the gathered columns into the planes.
    void Flush(const PlaneSet& planes);
    // Forgets the gathered columns (the planes are about to be cleared).
    void Discard() { m_columns = 0; }

private:
    uint8_t* Slot(int plane, int slot) const;
    bool Continues(int column, int firstRow, int rows, Direction direction) const;

    PageMemory m_memory;
    int m_height = 0;
    // The gathered columns: m_columns slots from m_firstSlot, holding plane
    // columns m_firstColumn onwards, rows m_firstRow .. m_firstRow + m_rows - 1.
    int m_columns = 0;
    int m_firstSlot = 0;
    int m_firstColumn = 0;
    int m_firstRow = 0;
    int m_rows = 0;
    Direction m_direction = Direction::eLeftwards;
};
