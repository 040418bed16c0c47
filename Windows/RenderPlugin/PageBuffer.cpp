// The page buffer: plane geometry, page start and the row-to-plane mapping of
// the four orientations.
#include "Windows/RenderPlugin/PageBuffer.h"

#include "Windows/RenderPlugin/PlaneSplit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// Writes `count` pixels as ink into the three planes, starting at `offset`
// and moving `step` bytes per pixel.
void StorePixels(uint8_t* cyan, uint8_t* magenta, uint8_t* yellow, ptrdiff_t offset, ptrdiff_t step,
                 const uint8_t* pixels, int count, PageBuffer::PixelOrder order) {
    // The plane that each byte of a pixel inks: red makes cyan, blue yellow.
    const bool bgr = order == PageBuffer::PixelOrder::eBgr;
    uint8_t* const byPixelByte[3] = {(bgr ? yellow : cyan) + offset, magenta + offset, (bgr ? cyan : yellow) + offset};
    if (step == 1 || step == -1) {
        SplitPixels(pixels, count, byPixelByte, step == 1 ? SplitDirection::eForward : SplitDirection::eBackward);
        return;
    }
    uint8_t* a = byPixelByte[0];
    uint8_t* b = byPixelByte[1];
    uint8_t* c = byPixelByte[2];
    for (int k = 0; k < count; ++k, pixels += 3, a += step, b += step, c += step) {
        *a = static_cast<uint8_t>(255 - pixels[0]);
        *b = static_cast<uint8_t>(255 - pixels[1]);
        *c = static_cast<uint8_t>(255 - pixels[2]);
    }
}

}  // namespace

bool PageBuffer::SetSizeMode(int mode) {
    sizeMode = mode;
    int w = 0;
    int h = 0;
    switch (mode) {
    case eFullPage:
        w = kFullPageWidth;
        h = kFullPageHeight;
        break;
    case eSmallPage:
        w = kSmallPageWidth;
        h = kSmallPageHeight;
        break;
    default:
        return false;
    }
    if (HasPlanes() && width == w && height == h) return true;
    if (Allocate(w, h)) return true;
    // Planes of another geometry would be written behind a header that
    // names this one.
    ReleasePlanes();
    return false;
}

bool PageBuffer::Allocate(int newWidth, int newHeight) {
    if (newWidth <= 0 || newHeight <= 0 || newWidth > INT16_MAX || newHeight > INT16_MAX) return false;
    SettleColumns();  // the old planes may stay
    const size_t bytes = static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight);
    PageMemory fresh[kPlaneCount];
    for (auto& plane : fresh) {
        plane = AllocatePageMemory(bytes);
        if (!plane) return false;  // the ones obtained go with `fresh`
    }
    for (int i = 0; i < kPlaneCount; ++i) m_planes[i] = std::move(fresh[i]);
    width = static_cast<int16_t>(newWidth);
    height = static_cast<int16_t>(newHeight);
    planeSize = static_cast<int32_t>(bytes);
    // Optional: without it landscape rows are written column by column.
    m_columns.Allocate(newHeight);
    return true;
}

void PageBuffer::ReleasePlanes() {
    m_columns.Release();
    for (auto& plane : m_planes) plane.reset();
    width = 0;
    height = 0;
    planeSize = 0;
}

bool PageBuffer::Free() {
    if (!HasPlanes()) return false;
    ReleasePlanes();
    landscape = false;
    flipped = false;
    return true;
}

PlaneSet PageBuffer::Planes() const { return {{m_planes[0].get(), m_planes[1].get(), m_planes[2].get()}, width}; }

void PageBuffer::SettleColumns() const {
    if (!m_columns.IsEmpty()) m_columns.Flush(Planes());
}

bool PageBuffer::SetOrientation(Orientation orientation, Turn turn) {
    SettleColumns();
    landscape = orientation == eLandscape;
    flipped = turn == eFlipped;
    return true;
}

bool PageBuffer::Reset() {
    if (!HasPlanes()) return false;
    if (!flipped) {
        line = landscape ? static_cast<int16_t>(width - 1) : 0;
    } else {
        line = landscape ? width : height;
    }
    m_columns.Discard();
    for (auto& plane : m_planes) std::memset(plane.get(), 0, static_cast<size_t>(planeSize));
    return true;
}

bool PageBuffer::AddLine(const uint8_t* pixels, int32_t byteCount, PixelOrder order) {
    if (!HasPlanes() || pixels == nullptr) return false;
    // The row or column this row fills, and whether it lies on the page. The
    // lower bounds matter only when the planes or the orientation changed
    // without a Reset; then the row is dropped rather than written outside.
    int target = 0;
    if (!flipped) {
        target = line;
        if (target < 0 || target >= (landscape ? width : height)) return true;
    } else {
        if (line < 1 || line > (landscape ? width : height)) return true;
        target = landscape ? width - line : line - 1;
    }

    const int16_t count16 = static_cast<int16_t>(byteCount);
    int count = count16 / 3;
    if (count > 0) {
        count = std::min(count, landscape ? static_cast<int>(height) : static_cast<int>(width));
        if (landscape && m_columns.IsReady()) {
            // Pixel k lands on plane row k, or on row height - 1 - k when
            // flipped; the column is gathered first and written with its
            // neighbours.
            const auto direction = flipped ? ColumnBlock::Direction::eRightwards : ColumnBlock::Direction::eLeftwards;
            uint8_t* column[3];
            m_columns.NextColumn(target, flipped ? height - count : 0, count, direction, Planes(), column);
            StorePixels(column[0], column[1], column[2], flipped ? height - 1 : 0, flipped ? -1 : 1, pixels, count,
                        order);
        } else {
            const ptrdiff_t w = width;
            ptrdiff_t offset = 0;
            ptrdiff_t step = 0;
            if (!landscape) {
                offset = static_cast<ptrdiff_t>(target) * w + (flipped ? w - 1 : 0);
                step = flipped ? -1 : 1;
            } else {
                offset = flipped ? (height - 1) * w + target : target;
                step = flipped ? -w : w;
            }
            StorePixels(m_planes[0].get(), m_planes[1].get(), m_planes[2].get(), offset, step, pixels, count, order);
        }
    }
    line = static_cast<int16_t>(!flipped && !landscape ? line + 1 : line - 1);
    return true;
}

uint8_t* PageBuffer::GetPlane(int index) {
    if (index < 0 || index >= kPlaneCount || !HasPlanes()) return nullptr;
    SettleColumns();
    return m_planes[index].get();
}

const uint8_t* PageBuffer::GetPlane(int index) const {
    if (index < 0 || index >= kPlaneCount || !HasPlanes()) return nullptr;
    SettleColumns();
    return m_planes[index].get();
}

int32_t PageBuffer::GetPlaneSize() const { return HasPlanes() ? planeSize : 0; }
