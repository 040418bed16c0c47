// The image record: loading, thumbnails, the cell drawing and the temporary copy.
#include "Apps/Picferry/Image.h"

#include <algorithm>
#include <stdexcept>

#include "Apps/Picferry/ImageFiles.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/gdi/Gdi.h"

namespace {

// FreeImage's JPEG loader takes a size hint in the upper 16 bits of the load
// flags and then decodes at the smallest of 1/2, 1/4 or 1/8 of the size that
// still covers the hint. At four times the thumbnail the box filter's result
// stays within a few levels of the one from the whole picture, at a
// fraction of the work.
constexpr unsigned kJpegHintFactor = 4;

int JpegSizeHint(unsigned side) { return static_cast<int>(std::min(side, 0xFFFFu) << 16); }

// A reduced decode rounds its size up: its last column and row hold only
// part of a block of the photo. Cutting them off keeps the picture's
// proportions those of the photo.
void CropPartialEdge(fipImage& reduced, unsigned fullWidth, unsigned fullHeight) {
    unsigned factor = 1;
    while (factor < 16 && (fullWidth + factor - 1) / factor > reduced.getWidth()) factor *= 2;
    const unsigned width = std::max(1u, fullWidth / factor), height = std::max(1u, fullHeight / factor);
    if (width < reduced.getWidth() || height < reduced.getHeight())
        reduced.crop(0, 0, static_cast<int>(width), static_cast<int>(height));
}

}  // namespace

Image::Image(std::u16string title, bool needsTempCopy)
    : m_state(needsTempCopy ? eNew : ePrepared), m_title(std::move(title)) {}

Image::~Image() { DeleteTempCopy(); }

std::u16string Image::GetLocalPath() const { return m_tempPath; }

std::unique_ptr<fipWinImage> Image::Load() {
    auto image = std::make_unique<fipWinImage>(FIT_BITMAP, 0, 0, 0);
    const std::u16string path = GetLocalPath();
    if (path.empty()) {
        LoadFromSource(*image);
        return image;
    }
    if (!LoadImageFile(*image, path, 0)) throw std::runtime_error("Failed to load image in Image::Load");
    return image;
}

std::unique_ptr<fipWinImage> Image::LoadForThumbnail(unsigned width, unsigned height, unsigned& fullWidth,
                                                     unsigned& fullHeight) {
    const std::u16string path = GetLocalPath();
    if (!path.empty() && FileTypeByContent(path) == FIF_JPEG) {
        // The photo's own size comes from its header, so the thumbnail's size
        // is worked out exactly as from the whole picture.
        unsigned headerWidth = 0, headerHeight = 0;
        const unsigned hint = kJpegHintFactor * std::max(width, height);
        if (ReadPictureSize(path, headerWidth, headerHeight) && headerWidth > 0 && headerHeight > 0) {
            auto reduced = std::make_unique<fipWinImage>();
            if (LoadImageFile(*reduced, path, JpegSizeHint(hint)) && reduced->isValid()) {
                fullWidth = headerWidth;
                fullHeight = headerHeight;
                CropPartialEdge(*reduced, fullWidth, fullHeight);
                return reduced;
            }
        }
    }
    auto image = Load();
    fullWidth = image->getWidth();
    fullHeight = image->getHeight();
    return image;
}

void Image::MakeThumbnail(unsigned width, unsigned height) {
    unsigned fullWidth = 0, fullHeight = 0;
    std::unique_ptr<fipWinImage> picture;
    try {
        picture = LoadForThumbnail(width, height, fullWidth, fullHeight);
    } catch (const PictureTooLargeError&) {
        // Not decoded: the photo keeps no thumbnail, is drawn as one that
        // cannot be shown, and can still be selected and copied whole.
        return;
    }
    if (fullWidth == 0 || fullHeight == 0) return;
    // Not limited to 1: a picture smaller than the cell is enlarged.
    const double scale = std::min(double(width) / fullWidth, double(height) / fullHeight);
    const auto newWidth = static_cast<unsigned>(fullWidth * scale);
    const auto newHeight = static_cast<unsigned>(fullHeight * scale);
    // A size of 0 fails the rescale; the record keeps what it had.
    if (newWidth == 0 || newHeight == 0 || !picture->rescale(newWidth, newHeight, FILTER_BOX)) return;
    std::lock_guard lock(m_thumbnailMutex);
    m_thumbnail = std::shared_ptr<const fipWinImage>(std::move(picture));
}

void Image::Draw(HDC dc, const RECT& rect) const {
    if (auto thumbnail = GetThumbnail()) {
        FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const int width = static_cast<int>(thumbnail->getWidth());
        const int height = static_cast<int>(thumbnail->getHeight());
        const int left = rect.left + (rect.right - rect.left - width) / 2;
        const int top = rect.top + (rect.bottom - rect.top - height) / 2;
        thumbnail->drawEx(dc, RECT{left, top, left + width, top + height}, FALSE, nullptr, nullptr);
        return;
    }
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const int state = m_state.load(std::memory_order_acquire);
    if (state != eThumbnailReady && state != eFailed) return;
    HPEN cross = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    HGDIOBJ previous = SelectObject(dc, cross);
    MoveToEx(dc, rect.left, rect.top, nullptr);
    LineTo(dc, rect.right, rect.bottom);
    MoveToEx(dc, rect.right, rect.top, nullptr);
    LineTo(dc, rect.left, rect.bottom);
    SelectObject(dc, previous);
    DeleteObject(cross);
}

void Image::DeleteTempCopy() {
    if (m_tempPath.empty()) return;
    DeleteFileW(m_tempPath.c_str());
    // The name goes with the file: a later copy reads the source again rather
    // than a file that is no longer there.
    m_tempPath.clear();
}

void ThrowCopyFailure(DWORD error, const char* what) {
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) throw DiskFullError(error, what);
    throw CopyError(error, what);
}
