// PTP::Storage.
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_storage.h"

#include "Windows/ptp/src/ptpCodes.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_device.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_exception.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_image.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_session.h"

namespace PTP {

Storage::Storage(std::shared_ptr<Session> session, uint32_t storageId)
    : m_session(std::move(session)), m_storageId(storageId) {}

namespace {

constexpr char kHandlesFailed[] = "ptpGetObjectHandles failed in Storage::GetImages!";

}  // namespace

std::vector<Image> Storage::GetImages() const {
    PTPArray handles;
    // Parent 0 is not sent: objects in every folder.
    const int16_t rc = ptpGetObjectHandles(Context(), m_storageId, kFormatAllImages, 0, &handles);
    if (rc < 0) throw PTPException(rc, kHandlesFailed);
    // A camera may refuse to pick image objects by format; then every object
    // is listed and the images are told apart by their information.
    if (rc == static_cast<int16_t>(kRcSpecificationByFormatUnsupported)) return ImagesAmongAllObjects();
    std::vector<Image> images;
    images.reserve(handles.items.size());
    for (const uint32_t handle : handles.items) images.emplace_back(*this, handle);
    return images;
}

std::vector<Image> Storage::ImagesAmongAllObjects() const {
    PTPArray handles;
    const int16_t rc = ptpGetObjectHandles(Context(), m_storageId, 0, 0, &handles);
    if (rc < 0) throw PTPException(rc, kHandlesFailed);
    std::vector<Image> images;
    for (const uint32_t handle : handles.items) {
        PTPObjectInfo info;
        const int16_t infoRc = ptpGetObjectInfo(Context(), handle, &info);
        if (infoRc < 0) throw PTPException(infoRc, "ptpGetObjectInfo failed in Storage::GetImages!");
        // An object whose information the camera refuses cannot be told to
        // be an image; folders and other objects are no images.
        if (infoRc != static_cast<int16_t>(kRcOk) || !IsImageFormat(info.ObjectFormat)) continue;
        images.emplace_back(*this, handle, std::move(info));
    }
    return images;
}

PTPContext* Storage::Context() const { return m_session->GetDevice()->GetContext(); }

}  // namespace PTP
