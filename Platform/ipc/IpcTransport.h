// The client side of a request/reply protocol: one call sends a request and
// waits for its reply. Transports are thread-safe; calls from several threads
// may be outstanding at once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/ipc/IpcHandler.h"

// The RPC status of a call a service had no room for (Win32's value); only
// the transports answer it, so it is kept with them.
constexpr DWORD RPC_S_SERVER_TOO_BUSY = 1723;

class IpcTransport {
public:
    virtual ~IpcTransport() = default;

    // Sends one request and waits for its reply. Results:
    //  - ERROR_SUCCESS: `reply` holds the reply payload;
    //  - RPC_S_SERVER_UNAVAILABLE: no service listens;
    //  - RPC_S_SERVER_TOO_BUSY: the service had no room for the request (a
    //    thread, a place among its clients or its waits), which did not run;
    //  - RPC_S_CALL_FAILED: the connection broke after the request went out,
    //    or the service answered with something that is not a reply to it;
    //  - ERROR_INVALID_HANDLE: `connection` named a connection that is gone.
    // With `connection` 0 the call uses the live connection and, when that
    // turns out broken before the request went out (the service restarted),
    // replaces it once. With a connection id (the one a server-side handle
    // belongs to) the call goes out on that connection only. `used` receives
    // the id of the connection that carried the call.
    DWORD Call(uint16_t type, std::span<const uint8_t> request, std::vector<uint8_t>& reply,
               IpcConnectionId connection = 0, IpcConnectionId* used = nullptr) {
        return DoCall(type, request, reply, connection, used);
    }

protected:
    virtual DWORD DoCall(uint16_t type, std::span<const uint8_t> request, std::vector<uint8_t>& reply,
                         IpcConnectionId connection, IpcConnectionId* used) = 0;
};
