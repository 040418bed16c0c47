// Calls a handler in this process through the wire encoding.
#include "Platform/ipc/IpcInProcessTransport.h"

#include <unistd.h>

#include "Platform/base/WinError.h"
#include "Platform/ipc/IpcFrame.h"

// Each transport starts on a connection id of its own.
IpcInProcessTransport::IpcInProcessTransport(IpcHandler& handler)
    : m_handler(handler), m_connection(NewIpcConnectionId()) {}

// The handler learns that the connection current at destruction is gone.
IpcInProcessTransport::~IpcInProcessTransport() { m_handler.OnDisconnect(Peer()); }

IpcConnectionId IpcInProcessTransport::connection() const {
    std::lock_guard lock(m_mutex);
    return m_connection;
}

// Only the connection id varies; uid and pid are this process's own, and startTime stays 0.
IpcPeer IpcInProcessTransport::Peer() const {
    IpcPeer peer;
    peer.connection = connection();
    peer.uid = static_cast<uint32_t>(geteuid());
    peer.pid = static_cast<uint32_t>(getpid());
    peer.inProcess = true;
    return peer;
}

void IpcInProcessTransport::Reconnect() {
    // The old peer is captured before the id changes, so the handler releases the dropped
    // connection's state, not the new one's.
    const IpcPeer old = Peer();
    {
        std::lock_guard lock(m_mutex);
        // Calls starting after this see the new id, and calls pinned to the old id get
        // ERROR_INVALID_HANDLE.
        m_connection = NewIpcConnectionId();
    }
    m_handler.CancelBlocked(old);
    m_handler.OnDisconnect(old);
}

DWORD IpcInProcessTransport::DoCall(uint16_t type, std::span<const uint8_t> request, std::vector<uint8_t>& reply,
                                    IpcConnectionId connection, IpcConnectionId* used) {
    if (type == 0 || request.size() > kIpcMaxPayloadBytes) return ERROR_INVALID_PARAMETER;
    const IpcPeer peer = Peer();
    if (connection != 0 && connection != peer.connection) return ERROR_INVALID_HANDLE;
    if (used) *used = peer.connection;

    // The request crosses as a frame, exactly as a socket would carry it.
    IpcFrame in;
    // Round-trips the request through the codec; request id 1 is enough because each call carries
    // exactly one frame and needs no matching.
    if (!ParseIpcFrame(EncodeIpcFrame(type, 0, 1, request), in)) return ERROR_INVALID_PARAMETER;
    auto answer = m_handler.HandleRequest(peer, in.type, in.payload);
    // An oversized answer is treated like the service dropping the client, since no frame could
    // carry it.
    if (!answer || answer->size() > kIpcMaxPayloadBytes) {
        // The service dropped the client: its state goes, as with a socket.
        Reconnect();
        return RPC_S_CALL_FAILED;
    }
    IpcFrame out;
    if (!ParseIpcFrame(EncodeIpcFrame(type, kIpcFlagReply, in.requestId, *answer), out)) return RPC_S_CALL_FAILED;
    reply = std::move(out.payload);
    return ERROR_SUCCESS;
}
