// PTP::Session.
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_session.h"

#include "Windows/ptp/src/ptpCodes.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_device.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_exception.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_storage.h"

namespace PTP {

namespace {

// A camera keeps its session until CloseSession or power-off, so a host that
// died leaves it open and the camera refuses a new one. When no session is
// open through this context, the session found is nobody's: it is closed
// and the open made once more.
int16_t OpenClosingAbandoned(PTPContext* context, uint16_t sessionId) {
    int16_t rc = ptpOpenSession(context, sessionId);
    if (rc != static_cast<int16_t>(kRcSessionAlreadyOpen) || !context || context->sessionId != 0) return rc;
    // CloseSession goes out only on a context with a session; the camera
    // reads no session id from it.
    context->sessionId = sessionId;
    ptpCloseSession(context);
    context->sessionId = 0;
    return ptpOpenSession(context, sessionId);
}

}  // namespace

Session::Session(std::shared_ptr<Device> device, uint16_t sessionId) : m_device(std::move(device)) {
    const int16_t rc = OpenClosingAbandoned(m_device->GetContext(), sessionId);
    if (rc < 0) throw PTPException(rc, "ptpOpenSession failed in Session::Session");
    m_opened = rc == static_cast<int16_t>(kRcOk);
}

Session::~Session() {
    // A Session the camera refused holds nothing to close, and must not end
    // a session that another Session of the device opened.
    if (m_opened) ptpCloseSession(m_device->GetContext());
}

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
