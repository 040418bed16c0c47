// PTP::Session: an open PTP session on a Device, closed when it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace PTP {

class Device;
class Storage;

class Session : public std::enable_shared_from_this<Session> {
public:
    // Opens the session; throws PTPException for a negative result. A camera
    // that finds a session open that no Session of this device holds (its
    // host died) has it closed, and the session opened once more. A camera
    // that refuses with a response code gives a Session without one, on
    // which every operation answers Session_Not_Open without a transfer.
    Session(std::shared_ptr<Device> device, uint16_t sessionId);
    // Closes the session if this Session opened it; the result is ignored.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // 'GetStorages()' - the camera's storages in the order it lists them,
    // without ids whose low 16 bits are 0 (no storage present).
    std::vector<Storage> GetStorages();

    Device* GetDevice() const { return m_device.get(); }

    // Whether the camera opened the session for this Session.
    bool IsOpen() const { return m_opened; }

private:
    std::shared_ptr<Device> m_device;
    bool m_opened = false;
};

}  // namespace PTP
