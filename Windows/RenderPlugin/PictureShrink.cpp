// Bilinear resize and the picture shrink of the page buffer.
//
// The arithmetic is the printer driver's long-standing one and fixes the
// output bytes: ratios and weights in double precision, the horizontal blend
// cut to a byte, then the vertical blend of two such rows cut again. The
// per-column positions and weights are worked out once per resize instead of
// once per row, a horizontally resized source row is kept for the next
// target row that needs it, and the blends run on whole rows (BlendRow.h);
// none of it changes a product or a sum.
#include "Windows/RenderPlugin/PictureShrink.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Windows/RenderPlugin/BlendRow.h"
#include "Windows/RenderPlugin/PageBuffer.h"
#include "Windows/RenderPlugin/PageMemory.h"

namespace {

// Working memory of one resize, carved from a single allocation so that a
// shrink either has all of it or changes nothing.
class ResizeScratch {
public:
    static size_t Bytes(int targetWidth) {
        const size_t n = static_cast<size_t>(targetWidth);
        return n * (2 * sizeof(double) + 2 * sizeof(int32_t) + 2) + Runs(targetWidth) * (sizeof(int32_t) + 16);
    }

    // `memory` holds Bytes(targetWidth) bytes.
    ResizeScratch(uint8_t* memory, int targetWidth) {
        const size_t n = static_cast<size_t>(targetWidth);
        m_leftWeight = reinterpret_cast<double*>(memory);
        m_rightWeight = m_leftWeight + n;
        m_left = reinterpret_cast<int32_t*>(m_rightWeight + n);
        m_right = m_left + n;
        m_runBase = m_right + n;
        m_runControl = reinterpret_cast<uint8_t*>(m_runBase + Runs(targetWidth));
        m_rows[0] = m_runControl + 16 * Runs(targetWidth);
        m_rows[1] = m_rows[0] + n;
    }

    // The source column pair and weights of each target column; `columns`
    // of them are resized.
    void MapColumns(int sourceWidth, int targetWidth, int columns) {
        const double ratio = static_cast<double>(sourceWidth) / static_cast<double>(targetWidth);
        for (int x = 0; x < targetWidth; ++x) {
            const double sx = x * ratio;
            const int i = std::min(static_cast<int>(sx), sourceWidth - 1);
            m_left[x] = i;
            m_right[x] = i + 1 >= sourceWidth ? i : i + 1;
            m_leftWeight[x] = i + 1 - sx;
            m_rightWeight[x] = sx - i;
        }
        MapColumnBlocks(m_runBase, m_runControl, m_left, m_right, columns, sourceWidth);
    }

    // Source row `row` resized horizontally over the mapped columns.
    void ResizeRow(const uint8_t* source, int sourceWidth, int row, int columns, uint8_t* out) const {
        const ColumnMap map{m_left, m_right, m_leftWeight, m_rightWeight, m_runBase, m_runControl};
        ResampleRow(source + static_cast<ptrdiff_t>(row) * sourceWidth, map, columns, out);
    }

    // A resized source row, from the two-row cache when it is there; `keep`
    // is a row that must stay cached for the caller.
    const uint8_t* Row(const uint8_t* source, int sourceWidth, int row, int keep, int columns) {
        for (int j = 0; j < 2; ++j) {
            if (m_cached[j] == row) return m_rows[j];
        }
        const int j = m_cached[0] == keep ? 1 : 0;
        ResizeRow(source, sourceWidth, row, columns, m_rows[j]);
        m_cached[j] = row;
        return m_rows[j];
    }

private:
    static size_t Runs(int targetWidth) { return static_cast<size_t>(targetWidth) / 8 + 1; }

    double* m_leftWeight = nullptr;
    double* m_rightWeight = nullptr;
    int32_t* m_left = nullptr;
    int32_t* m_right = nullptr;
    int32_t* m_runBase = nullptr;
    uint8_t* m_runControl = nullptr;
    uint8_t* m_rows[2] = {nullptr, nullptr};
    int m_cached[2] = {-1, -1};
};

// Target rows [firstRow, endRow) of the sw x sh -> dw x dh resize, each
// `columns` (<= dw) wide, written `columns` bytes apart from `target`.
void ResizeRows(const uint8_t* source, int sw, int sh, uint8_t* target, int dw, int dh, int firstRow, int endRow,
                int columns, ResizeScratch& scratch) {
    scratch.MapColumns(sw, dw, columns);
    const double ratio = static_cast<double>(sh) / static_cast<double>(dh);
    for (int y = firstRow; y < endRow; ++y) {
        const double sy = y * ratio;
        const int r0 = std::min(static_cast<int>(sy), sh - 1);
        const double fy = sy - r0;
        const double upperWeight = r0 + 1 - sy;
        const int r1 = r0 + 1 >= sh ? sh - 1 : r0 + 1;
        const uint8_t* upper = scratch.Row(source, sw, r0, -1, columns);
        const uint8_t* lower = scratch.Row(source, sw, r1, r0, columns);
        BlendUniform(lower, upper, fy, upperWeight, columns, target + static_cast<ptrdiff_t>(y - firstRow) * columns);
    }
}

// Shrinks one w x h plane in place with the given working memory.
void ShrinkInto(uint8_t* plane, int w, int h, uint8_t* work, ResizeScratch& scratch) {
    using G = ShrinkGeometry;
    // Only the rows that reach the page are resized, and of each only the
    // columns that fit between the start column and the plane's right edge:
    // a full resized row would run 12 bytes into the next plane row.
    const int columns = std::min(G::kWidth, G::kColumnFromRight);
    ResizeRows(plane, w, h, work, G::kWidth, G::kHeight, G::kFirstRow, G::kFirstRow + G::kRows, columns, scratch);
    std::memset(plane, 0, static_cast<size_t>(w) * static_cast<size_t>(h));
    uint8_t* out = plane + static_cast<ptrdiff_t>(h - G::kRowFromBottom) * w + (w - G::kColumnFromRight);
    for (int i = 0; i < G::kRows; ++i, out += w) {
        std::memcpy(out, work + static_cast<ptrdiff_t>(i) * columns, static_cast<size_t>(columns));
    }
}

constexpr size_t WorkBytes() {
    return static_cast<size_t>(ShrinkGeometry::kRows) *
           static_cast<size_t>(std::min(ShrinkGeometry::kWidth, ShrinkGeometry::kColumnFromRight));
}

static_assert(WorkBytes() % alignof(double) == 0, "the scratch behind the work area holds doubles");

bool FitsShrink(int w, int h) { return w >= ShrinkGeometry::kColumnFromRight && h >= ShrinkGeometry::kRowFromBottom; }

}  // namespace

bool ResizeBilinear(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* target, int targetWidth,
                    int targetHeight) {
    if (!source || !target || sourceWidth < 1 || sourceHeight < 1 || targetWidth < 1 || targetHeight < 1) {
        return false;
    }
    PageMemory memory = AllocatePageMemory(ResizeScratch::Bytes(targetWidth));
    if (!memory) return false;
    ResizeScratch scratch(memory.get(), targetWidth);
    ResizeRows(source, sourceWidth, sourceHeight, target, targetWidth, targetHeight, 0, targetHeight, targetWidth,
               scratch);
    return true;
}

void InterpolateRow(const uint8_t* source, int sourceWidth, int sourceRow, int targetWidth, uint8_t* rowBuffer) {
    if (!source || !rowBuffer || sourceWidth < 1 || targetWidth < 1) return;
    PageMemory memory = AllocatePageMemory(ResizeScratch::Bytes(targetWidth));
    if (!memory) return;
    ResizeScratch scratch(memory.get(), targetWidth);
    scratch.MapColumns(sourceWidth, targetWidth, targetWidth);
    scratch.ResizeRow(source, sourceWidth, sourceRow, targetWidth, rowBuffer);
}

bool PageBuffer::ShrinkPlane(int index) {
    uint8_t* plane = GetPlane(index);
    if (!plane || !FitsShrink(width, height)) return false;
    PageMemory memory = AllocatePageMemory(WorkBytes() + ResizeScratch::Bytes(ShrinkGeometry::kWidth));
    if (!memory) return false;
    ResizeScratch scratch(memory.get() + WorkBytes(), ShrinkGeometry::kWidth);
    ShrinkInto(plane, width, height, memory.get(), scratch);
    return true;
}

bool PageBuffer::ShrinkPlanes() {
    if (!HasPlanes() || !FitsShrink(width, height)) return false;
    // One block serves the three planes in turn, so a lack of memory leaves
    // every plane as it was instead of shrinking some and not others, which
    // would print the inks out of register.
    PageMemory memory = AllocatePageMemory(WorkBytes() + ResizeScratch::Bytes(ShrinkGeometry::kWidth));
    if (!memory) return false;
    SettleColumns();
    for (auto& plane : m_planes) {
        ResizeScratch scratch(memory.get() + WorkBytes(), ShrinkGeometry::kWidth);
        ShrinkInto(plane.get(), width, height, memory.get(), scratch);
    }
    return true;
}
