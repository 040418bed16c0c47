// The machine's own requests to the spooler.
#include "Machine/spooler/SpoolerControl.h"

#include <thread>
#include <vector>

#include "Platform/base/WinError.h"

// Writes error, then watches, each as one 32-bit value; Decode below must read them in the same
// order.
void Encode(IpcWriter& w, const ServerWatchesReply& m) {
    w.U32(m.error);
    w.U32(m.watches);
}

bool Decode(IpcReader& r, ServerWatchesReply& m) {
    r.U32(m.error);
    r.U32(m.watches);
    return r.ok();
}

// Sends type 60 with an empty payload. A transport error is returned as is, and `watches` stays 0
// on every failure path.
DWORD RemoteServerWatches(IpcTransport& transport, uint32_t& watches) {
    watches = 0;
    std::vector<uint8_t> answer;
    if (DWORD e = transport.Call(static_cast<uint16_t>(SpoolerControlMessage::eServerWatches), {}, answer, 0, nullptr))
        return e;
    ServerWatchesReply reply;
    // The reply is checked like any input.
    if (!DecodePayload(answer, reply)) return RPC_S_CALL_FAILED;
    // The count is taken even when the spooler reports an error, which is then returned.
    watches = reply.watches;
    return reply.error;
}

bool WaitForServerWatches(IpcTransport& transport, uint32_t watches, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        uint32_t open = 0;
        // A failed query counts as "not yet" and is tried again until the deadline.
        if (RemoteServerWatches(transport, open) == ERROR_SUCCESS && open >= watches) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
