// PTP::Device: one opened camera, owning its transport table and context.
#pragma once

#include <cstdint>
#include <memory>

#include "Windows/ptp/src/ptpOperations.h"
#include "Windows/ptp/src/ptpTransport.h"

namespace PTP {

class Session;
struct DeviceInfo;

class Device : public std::enable_shared_from_this<Device> {
public:
    // Opens the device at 1-based `index` of the process's path list and
    // sets up its context; throws PTPException, having closed what it
    // opened, when either step fails.
    explicit Device(uint16_t index);
    // Closes the device, then releases table and context.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // 'OpenSession()' - a new Session; the Session keeps this Device alive.
    // A camera has one session at a time: while a Session this method handed
    // out is alive, it is handed out again.
    std::shared_ptr<Session> OpenSession(uint16_t sessionId);

    // The DeviceInfo dataset, asked outside or inside a session. Defined
    // with the DeviceInfo record by the code that needs it.
    DeviceInfo GetDeviceInfo();

    // The context every operation on this device runs through.
    PTPContext* GetContext() const { return m_context.get(); }

private:
    std::unique_ptr<PTPTransportOps> m_transport;
    std::unique_ptr<PTPContext> m_context;
    std::weak_ptr<Session> m_session;
};

}  // namespace PTP
