// PTPImage.
#include "Apps/Picferry/PTPImage.h"

#include <stdexcept>

#include "Apps/Picferry/ImageFiles.h"
#include "Apps/Picferry/SafeFileName.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/PathApi.h"

namespace {

// A camera that does not know an object's size says 0xFFFFFFFF.
constexpr uint32_t kSizeUnknown = 0xFFFFFFFF;

// Writes `size` bytes to a file that must not exist yet; a short or failed
// write removes what was written, so no partial photo is left behind.
void WriteNewFile(const std::u16string& path, const uint8_t* bytes, uint32_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowCopyFailure(GetLastError(), "Failed to create file in PTPImage::CopyTo");
    uint32_t done = 0;
    bool ok = true;
    DWORD error = ERROR_SUCCESS;
    while (ok && done < size) {
        DWORD written = 0;
        ok = WriteFile(file, bytes + done, size - done, &written, nullptr) && written > 0;
        if (!ok) error = GetLastError();
        done += written;
    }
    // A file that does not close cleanly may not hold what was written.
    if (!CloseHandle(file) && ok) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        DeleteFileW(path.c_str());
        ThrowCopyFailure(error, "Failed to write file in PTPImage::CopyTo");
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

PTPImage::PTPImage(const PTP::Image& cameraImage) : Image(u"dummy title", false), m_cameraImage(cameraImage) {
    const std::u16string name = SafeFileName(m_cameraImage.GetFilename(), m_cameraImage.GetHandle());
    m_extension = PathFindExtensionW(name.c_str());
    m_title = name.substr(0, name.size() - m_extension.size());
}

void PTPImage::CopyTo(const std::u16string& destination) {
    m_infoOfCopy.reset();
    const PTPObjectInfo info = m_cameraImage.GetImageInfo();
    uint32_t size = 0;
    std::shared_ptr<uint8_t[]> data = m_cameraImage.GetData(size);
    WriteNewFile(destination, data.get(), size);
    // A size the camera does not know cannot show the copy whole.
    if (info.StorageID != 0 && info.ObjectCompressedSize != kSizeUnknown && size == info.ObjectCompressedSize) m_infoOfCopy = info;
}

void PTPImage::DeleteSource() { m_cameraImage.Delete(); }

bool PTPImage::SourceMatchesCopy() {
    if (!m_infoOfCopy) return false;
    try {
        // Asked again, not taken from the cache.
        PTP::Image now(m_cameraImage.GetStorage(), m_cameraImage.GetHandle());
        const PTPObjectInfo& info = now.GetImageInfo();
        const PTPObjectInfo& then = *m_infoOfCopy;
        return info.StorageID == then.StorageID && info.ObjectFormat == then.ObjectFormat &&
               info.ObjectCompressedSize == then.ObjectCompressedSize && info.ParentObject == then.ParentObject &&
               info.ImagePixWidth == then.ImagePixWidth && info.ImagePixHeight == then.ImagePixHeight &&
               info.SequenceNumber == then.SequenceNumber && info.Filename == then.Filename &&
               info.CaptureDate == then.CaptureDate && info.ModificationDate == then.ModificationDate;
    } catch (const std::exception&) {
        return false;
    }
}

uint64_t PTPImage::GetSize() { return m_cameraImage.GetImageInfo().ObjectCompressedSize; }

void PTPImage::LoadFromSource(fipWinImage& image) {
    uint32_t size = 0;
    std::shared_ptr<uint8_t[]> data = m_cameraImage.GetThumbnail(size);
    if (!LoadImageMemory(image, data.get(), size, 0))
        throw std::runtime_error("loadFromHandle failed in PTPImage::LoadFromSource");
}
