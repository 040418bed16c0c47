// PTP::Session.
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_session.h"

#include "Windows/ptp/src/ptpwrapper/ptp_wrap_device.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_exception.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_storage.h"

namespace PTP {

Session::Session(std::shared_ptr<Device> device, uint16_t sessionId) : m_device(std::move(device)) {
    const int16_t rc = ptpOpenSession(m_device->GetContext(), sessionId);
    if (rc < 0) throw PTPException(rc, "ptpOpenSession failed in Session::Session");
}

Session::~Session() { ptpCloseSession(m_device->GetContext()); }

std::vector<Storage> Session::GetStorages() {
    PTPArray ids;
    const int16_t rc = ptpGetStorageIDs(m_device->GetContext(), &ids);
    if (rc < 0) throw PTPException(rc, "ptpGetStorageIDs failed in Session::GetStorages!");
    std::shared_ptr<Session> self = weak_from_this().lock();
    if (!self) self = std::shared_ptr<Session>(std::shared_ptr<Session>(), this);
    std::vector<Storage> storages;
    for (const uint32_t id : ids.items) {
        if ((id & 0xFFFF) == 0) continue;
        storages.emplace_back(self, id);
    }
    return storages;
}

}  // namespace PTP
