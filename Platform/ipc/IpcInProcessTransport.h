// A transport to a handler in the same process, with no socket: a test runs a
// service class in its own process and calls it through the same encoding a
// daemon would see, frame and payload included, so the codec is exercised by
// every in-process test as well. The peer is the process itself.
#pragma once

#include <mutex>

#include "Platform/ipc/IpcHandler.h"
#include "Platform/ipc/IpcTransport.h"

class IpcInProcessTransport final : public IpcTransport {
public:
    // The handler must outlive the transport.
    explicit IpcInProcessTransport(IpcHandler& handler);
    // Tells the handler that this client is gone.
    ~IpcInProcessTransport() override;
    IpcInProcessTransport(const IpcInProcessTransport&) = delete;
    IpcInProcessTransport& operator=(const IpcInProcessTransport&) = delete;

    IpcConnectionId connection() const;
    // Drops the current connection as a broken socket would (the handler
    // releases what it held) and starts a new one.
    void Reconnect();

protected:
    DWORD DoCall(uint16_t type, std::span<const uint8_t> request, std::vector<uint8_t>& reply,
                 IpcConnectionId connection, IpcConnectionId* used) override;

private:
    IpcPeer Peer() const;

    IpcHandler& m_handler;
    mutable std::mutex m_mutex;
    IpcConnectionId m_connection;
};
