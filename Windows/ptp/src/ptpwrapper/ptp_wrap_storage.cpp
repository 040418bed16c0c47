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

std::vector<Image> Storage::GetImages() const {
    PTPArray handles;
    // Parent 0 is not sent: objects in every folder.
    const int16_t rc =
        ptpGetObjectHandles(m_session->GetDevice()->GetContext(), m_storageId, kFormatAllImages, 0, &handles);
    if (rc < 0) throw PTPException(rc, "ptpGetObjectHandles failed in Storage::GetImages!");
    std::vector<Image> images;
    images.reserve(handles.items.size());
    for (const uint32_t handle : handles.items) images.emplace_back(*this, handle);
    return images;
}

}  // namespace PTP
