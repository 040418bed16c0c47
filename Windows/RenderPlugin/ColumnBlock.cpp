// Gathering landscape columns and writing them as a block.
#include "Windows/RenderPlugin/ColumnBlock.h"

#include <cstddef>

#include "Windows/RenderPlugin/ByteTranspose.h"

bool ColumnBlock::Allocate(int height) {
    Release();
    if (height <= 0) return false;
    // Three planes of kColumns slots, each slot one column of `height` bytes: 3 * 64 * height in
    // all.
    m_memory = AllocatePageMemory(static_cast<size_t>(3 * kColumns) * static_cast<size_t>(height));
    if (!m_memory) return false;
    m_height = height;
    return true;
}

void ColumnBlock::Release() {
    m_memory.reset();
    m_height = 0;
    m_columns = 0;
}

uint8_t* ColumnBlock::Slot(int plane, int slot) const {
    // Slots of a plane lie back to back, m_height bytes apart, which is the source stride Flush
    // passes.
    return m_memory.get() + static_cast<ptrdiff_t>(plane * kColumns + slot) * m_height;
}

bool ColumnBlock::Continues(int column, int firstRow, int rows, Direction direction) const {
    if (m_columns == 0) return true;
    // An empty block takes any column; a full block, another direction or other rows end the run.
    if (m_columns == kColumns || direction != m_direction || firstRow != m_firstRow || rows != m_rows) return false;
    // With first column 100 and 3 gathered, a leftward run wants 99 and a rightward run wants 103.
    return column == (direction == Direction::eLeftwards ? m_firstColumn - 1 : m_firstColumn + m_columns);
}

void ColumnBlock::NextColumn(int column, int firstRow, int rows, Direction direction, const PlaneSet& planes,
                             uint8_t* out[3]) {
    if (!Continues(column, firstRow, rows, direction)) Flush(planes);
    if (m_columns == 0) {
        m_direction = direction;
        m_firstRow = firstRow;
        m_rows = rows;
        m_firstColumn = column;
        // A leftward run starts past the last slot because each column takes the slot before.
        m_firstSlot = direction == Direction::eLeftwards ? kColumns : 0;
    }
    // Slots keep the columns' left-to-right order, so a leftward run fills
    // them from the last slot down.
    int slot = m_firstSlot + m_columns;
    if (direction == Direction::eLeftwards) {
        // The first leftward column gets slot 63, and the run's first column moves left with it.
        slot = --m_firstSlot;
        m_firstColumn = column;
    }
    ++m_columns;
    for (int p = 0; p < 3; ++p) out[p] = Slot(p, slot);
}

void ColumnBlock::Flush(const PlaneSet& planes) {
    if (m_columns == 0) return;
    for (int p = 0; p < 3; ++p) {
        // The m_columns slots, read from row m_firstRow, are source rows; their m_rows bytes
        // become plane rows from m_firstRow at column m_firstColumn.
        TransposeBytes(Slot(p, m_firstSlot) + m_firstRow, m_height, m_columns, m_rows,
                       planes.plane[p] + static_cast<ptrdiff_t>(m_firstRow) * planes.width + m_firstColumn,
                       planes.width);
    }
    m_columns = 0;
}
