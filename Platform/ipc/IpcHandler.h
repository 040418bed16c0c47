// The service side of a request/reply protocol, as both transports see it:
// the socket server of the machine's daemons and the in-process transport of
// tests call the same handler with the same payload bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Unique within the process, never 0 and never reused: server-side state
// that belongs to a client (its open handles) is keyed by it.
using IpcConnectionId = uint64_t;
IpcConnectionId NewIpcConnectionId();

// Who sent a request. The credentials come from the kernel (SO_PEERCRED),
// not from anything the client wrote, so a service may trust them; an
// in-process peer is the service's own process.
struct IpcPeer {
    IpcConnectionId connection = 0;
    uint32_t uid = 0;
    uint32_t pid = 0;
    bool inProcess = false;
    // When the peer's process started (clock ticks since boot, as the kernel
    // counts them): with the pid it names one process, so a pid reused by a
    // later process is another peer. 0 when unknown (an in-process peer).
    uint64_t startTime = 0;

    // Whether both name the same process.
    bool SameProcessAs(const IpcPeer& other) const { return pid == other.pid && startTime == other.startTime; }
};

class IpcHandler {
public:
    virtual ~IpcHandler() = default;

    // Answers one request. nullopt means the request was malformed or not
    // allowed in a way that shows the client misbehaves: the connection is
    // closed without a reply. Called from several threads at once.
    virtual std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, uint16_t type,
                                                              std::span<const uint8_t> payload) = 0;

    // A request of this type may block for long (a client waiting for a
    // change): the server runs it on a thread of its own so the connection
    // keeps serving the client's other threads.
    virtual bool MayBlock(uint16_t /*type*/) const { return false; }

    // The connection is closing while requests of the peer may still block:
    // make them return.
    virtual void CancelBlocked(const IpcPeer& /*peer*/) {}

    // The connection is gone and none of its requests is running any more:
    // release what the peer held.
    virtual void OnDisconnect(const IpcPeer& /*peer*/) {}
};
