// PTP::Image.
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_image.h"

#include "Windows/ptp/src/ptpCodes.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_device.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_exception.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_session.h"

namespace PTP {

namespace {

// Sizes of 4 GiB and more do not fit the field; the camera writes all ones.
constexpr uint32_t kSizeUnknown = 0xFFFFFFFF;

// Hands the layer's buffer over without copying it again.
std::shared_ptr<uint8_t[]> Share(PTPBuffer data, uint32_t length) {
    if (length == 0) return {};
    return std::shared_ptr<uint8_t[]>(std::move(data));
}

}  // namespace

Image::Image(Storage storage, uint32_t handle) : m_storage(std::move(storage)), m_handle(handle) {}

Image::Image(Storage storage, uint32_t handle, PTPObjectInfo info)
    : m_storage(std::move(storage)), m_handle(handle), m_info(std::move(info)) {}

PTPContext* Image::Context() const { return m_storage.GetSession()->GetDevice()->GetContext(); }

const PTPObjectInfo& Image::GetImageInfo() {
    if (m_info.StorageID == 0) {
        const int16_t rc = ptpGetObjectInfo(Context(), m_handle, &m_info);
        // Anything but a whole dataset leaves the cache empty, never half
        // filled: a dataset cut inside its strings keeps its numbers in the
        // record, which would otherwise count as filled and never be asked again.
        if (rc != static_cast<int16_t>(kRcOk)) m_info = PTPObjectInfo{};
        if (rc < 0) throw PTPException(rc, "ptpGetObjectInfo failed in Image::GetImageInfo");
    }
    return m_info;
}

std::u16string Image::GetFilename() { return GetImageInfo().Filename.value_or(std::u16string()); }

std::shared_ptr<uint8_t[]> Image::GetData(uint32_t& size) {
    static constexpr char kFailed[] = "ptpGetObject failed in Image::GetData";
    size = 0;
    PTPBuffer data;
    uint32_t length = 0;
    const int16_t rc = ptpGetObject(Context(), m_handle, &data, &length);
    if (rc < 0) throw PTPException(rc, kFailed);
    // Bytes followed by an answer other than OK are not known to be the
    // whole object; taking them as a photo could cost the original.
    if (rc != static_cast<int16_t>(kRcOk)) throw PTPException(rc, kFailed);
    const bool sizeKnown = m_info.StorageID != 0 && m_info.ObjectCompressedSize != kSizeUnknown;
    if (sizeKnown && length != m_info.ObjectCompressedSize) throw PTPException(kRcIncompleteTransfer, kFailed);
    auto shared = Share(std::move(data), length);
    size = length;
    return shared;
}

std::shared_ptr<uint8_t[]> Image::GetThumbnail(uint32_t& size) {
    static constexpr char kFailed[] = "ptpGetThumb failed in Image::GetThumbnail";
    size = 0;
    PTPBuffer data;
    uint32_t length = 0;
    const int16_t rc = ptpGetThumb(Context(), m_handle, &data, &length);
    if (rc < 0) throw PTPException(rc, kFailed);
    if (rc != static_cast<int16_t>(kRcOk)) throw PTPException(rc, kFailed);
    auto shared = Share(std::move(data), length);
    size = length;
    return shared;
}

void Image::Delete() {
    const int16_t rc = ptpDeleteObject(Context(), m_handle, 0);
    // A refusal (write-protected, read-only, access denied, no such object)
    // leaves the photo on the camera: reporting it done would have the
    // caller count an original as deleted that is still there.
    if (rc != static_cast<int16_t>(kRcOk)) throw PTPException(rc, "ptpDeleteObject failed in Image::Delete");
}

}  // namespace PTP
