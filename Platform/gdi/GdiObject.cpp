// The GDI object table and the bitmap object.
#include "Platform/gdi/GdiObject.h"

#include <unordered_map>

#include "Platform/gdi/Dib.h"

namespace {

// Each handle maps to a shared owner plus its lifetime; stock entries are never erased.
struct Entry {
    std::shared_ptr<GdiObject> object;
    GdiLifetime lifetime;
};

struct GdiTable {
    std::mutex mutex;
    // Handles start at 0x10000 and only grow by 4, so none is null and none repeats after
    // deletion.
    uintptr_t next = 0x10000;
    std::unordered_map<uintptr_t, Entry> objects;
};

// A function-local static is built on first use, and that first build is thread-safe in C++11 and
// later.
GdiTable& Table() {
    static GdiTable table;
    return table;
}

}  // namespace

// A separate lock from the table's own mutex.
std::mutex& GdiMutex() {
    static std::mutex m;
    return m;
}

HGDIOBJ RegisterGdiObject(std::shared_ptr<GdiObject> object, GdiLifetime lifetime) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    const uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, Entry{std::move(object), lifetime});
    return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second.object;
}

bool IsStockGdiObject(HGDIOBJ handle) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it != t.objects.end() && it->second.lifetime == GdiLifetime::eStock;
}

std::shared_ptr<GdiObject> UnregisterGdiObject(HGDIOBJ handle) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    // Unknown and stock handles return null and stay; otherwise the entry is erased and the object
    // handed back, so a DC still holding it keeps it alive.
    if (it == t.objects.end() || it->second.lifetime == GdiLifetime::eStock) return nullptr;
    auto object = std::move(it->second.object);
    t.objects.erase(it);
    return object;
}

size_t GdiObjectCount() {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    size_t n = 0;
    // Adds 1 for each deletable entry and 0 for each stock one.
    for (auto& [value, entry] : t.objects) n += entry.lifetime == GdiLifetime::eDeletable;
    return n;
}

std::shared_ptr<GdiBitmap> GdiBitmap::Create(int width, int height, int bitsPixel) {
    auto surface = Surface::Create(width, height);
    if (!surface) return nullptr;
    std::shared_ptr<GdiBitmap> b(new GdiBitmap(width, height, bitsPixel));
    b->m_surface = std::move(surface);
    return b;
}

std::shared_ptr<GdiBitmap> GdiBitmap::CreateDibSection(const BITMAPINFOHEADER& header, void** bits) {
    if (header.biBitCount != 24 && header.biBitCount != 32) return nullptr;
    if (header.biCompression != BI_RGB || header.biPlanes != 1) return nullptr;
    // Width must be positive; height may be negative, meaning top-down, but not zero; both
    // magnitudes are capped at kMaxDimension.
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biWidth > Dib::kMaxDimension ||
        header.biHeight < -Dib::kMaxDimension || header.biHeight > Dib::kMaxDimension)
        return nullptr;
    const int width = header.biWidth;
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Multiplied in 64 bits so two large dimensions cannot overflow int before the kMaxPixels
    // check.
    if (int64_t(width) * height > Surface::kMaxPixels) return nullptr;
    std::shared_ptr<GdiBitmap> b(new GdiBitmap(width, height, header.biBitCount));
    b->m_dibHeader = header;
    b->m_dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    b->m_dibHeader.biClrUsed = 0;
    // Rows are padded by RowBytes: 3 pixels at 24 bits take 12 bytes, 36 for 3 rows.
    const size_t bytes = Dib::RowBytes(width, header.biBitCount) * size_t(height);
    b->m_dibHeader.biSizeImage = static_cast<DWORD>(bytes);
    // A DIB section starts out black, as its memory is zero-filled.
    b->m_dibMemory = std::make_unique<uint8_t[]>(bytes);
    b->m_dibBits = b->m_dibMemory.get();
    // Only 32-bit top-down memory has the surface's row order and a stride of width × 4, so the
    // surface can wrap it; if Wrap returns null, the copying path below takes over.
    if (header.biBitCount == 32 && header.biHeight < 0) {
        b->m_surface = Surface::Wrap(static_cast<uint32_t*>(b->m_dibBits), width, height, width * 4);
        b->m_dibIsSurface = b->m_surface != nullptr;
    }
    if (!b->m_surface) {
        b->m_surface = Surface::Create(width, height);
        if (!b->m_surface) return nullptr;
        b->DibToSurface();
    }
    if (bits) *bits = b->m_dibBits;
    return b;
}

Surface& GdiBitmap::Pixels() {
    // Re-reads the DIB memory before each use, so writes made through the bits pointer are seen by
    // drawing.
    if (IsDibSection() && !m_dibIsSurface) DibToSurface();
    return *m_surface;
}

void GdiBitmap::WroteSurface() {
    if (IsDibSection() && !m_dibIsSurface) SurfaceToDib();
}

void GdiBitmap::DibToSurface() {
    auto info = reinterpret_cast<const BITMAPINFO*>(&m_dibHeader);
    auto dib = Dib::FromInfo(info, m_dibBits, DIB_RGB_COLORS, 0, UINT(m_height));
    if (!dib) return;
    m_surface->BeginRaw();
    for (int y = 0; y < m_height; ++y) dib->ReadRow(y, 0, m_width, m_surface->Row(y));
    m_surface->EndRaw();
}

void GdiBitmap::SurfaceToDib() {
    const size_t rowBytes = Dib::RowBytes(m_width, m_bitsPixel);
    const bool topDown = m_dibHeader.biHeight < 0;
    m_surface->BeginRaw();
    for (int y = 0; y < m_height; ++y) {
        // Bottom-up memory stores the top row last: with height 3, surface row 0 goes to stored
        // row 2.
        const int stored = topDown ? y : m_height - 1 - y;
        Dib::PackRow(m_surface->Row(y), m_width, m_bitsPixel, m_dibMemory.get() + size_t(stored) * rowBytes);
    }
}
