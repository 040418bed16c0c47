// What the machine asks its spooler beside the Windows calls (type 60 on):
// how many watches look at the whole print server, so that a step that adds
// a printer can wait until a program started before it is watching.
#pragma once

#include <chrono>
#include <cstdint>

#include "Platform/base/WinTypes.h"
#include "Platform/ipc/IpcCodec.h"
#include "Platform/ipc/IpcTransport.h"

enum class SpoolerControlMessage : uint16_t {
    eServerWatches = 60,
};

constexpr bool IsSpoolerControlMessage(uint16_t type) {
    return type == static_cast<uint16_t>(SpoolerControlMessage::eServerWatches);
}

struct ServerWatchesReply {
    DWORD error = 0;
    uint32_t watches = 0;

    bool operator==(const ServerWatchesReply&) const = default;
};

void Encode(IpcWriter& w, const ServerWatchesReply& m);
bool Decode(IpcReader& r, ServerWatchesReply& m);

// The print server's watches open at the spooler behind `transport`.
DWORD RemoteServerWatches(IpcTransport& transport, uint32_t& watches);
// Looks every 20 ms, for at most `wait`, until at least `watches` are open;
// whether they came.
bool WaitForServerWatches(IpcTransport& transport, uint32_t watches, std::chrono::milliseconds wait);
