// PTP::Device.
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_device.h"

#include "Windows/ptp/src/ptpwrapper/ptp_wrap_exception.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_session.h"

namespace PTP {

Device::Device(uint16_t index) {
    int16_t rc = ptpTransportOpenDevice(index, &m_transport);
    if (rc != 0) throw PTPException(rc, "ptpTransportOpenDevice failed in Device::Device");
    rc = ptpInit(m_transport.get(), &m_context);
    if (rc < 0) {
        // No destructor runs for a constructor that throws.
        ptpTransportCloseDevice(m_transport.get());
        throw PTPException(rc, "ptpInit failed in Device::Device");
    }
}

Device::~Device() {
    if (m_transport) ptpTransportCloseDevice(m_transport.get());
}

std::shared_ptr<Session> Device::OpenSession(uint16_t sessionId) {
    // A second session object would answer Session_Already_Open, and its
    // going would end the session the first still uses.
    if (std::shared_ptr<Session> open = m_session.lock(); open && open->IsOpen()) return open;
    // A Device its caller holds other than by shared_ptr is lent, not shared.
    std::shared_ptr<Device> self = weak_from_this().lock();
    if (!self) self = std::shared_ptr<Device>(std::shared_ptr<Device>(), this);
    auto session = std::make_shared<Session>(std::move(self), sessionId);
    m_session = session;
    return session;
}

}  // namespace PTP
