// A spooler service that answers each message type with bytes the fuzz
// target sets, so the process's spooler API meets any reply a service could
// send: it decodes the reply and lays the records out for its caller.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Platform/base/WinError.h"
#include "Platform/ipc/IpcCodec.h"
#include "Platform/ipc/IpcTransport.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/SpoolerProtocol.h"

class ScriptedSpooler final : public IpcTransport {
public:
    // The reply to every later request of `type`; a type without one fails
    // its calls as a broken connection would.
    void Answer(uint16_t type, std::vector<uint8_t> reply) {
        std::lock_guard lock(m_mutex);
        m_replies[type] = std::move(reply);
    }
    template <class Reply>
    void Answer(uint16_t type, const Reply& reply) {
        Answer(type, EncodePayload(reply));
    }

protected:
    DWORD DoCall(uint16_t type, std::span<const uint8_t>, std::vector<uint8_t>& reply, IpcConnectionId,
                 IpcConnectionId* used) override {
        if (used) *used = 1;
        std::lock_guard lock(m_mutex);
        const auto it = m_replies.find(type);
        if (it == m_replies.end()) return RPC_S_CALL_FAILED;
        reply = it->second;
        return ERROR_SUCCESS;
    }

private:
    std::mutex m_mutex;  // the change watcher's thread calls too
    std::map<uint16_t, std::vector<uint8_t>> m_replies;
};

// The process's spooler API over one scripted service that opens and closes
// printers.
inline ScriptedSpooler& TheScriptedSpooler() {
    static const std::shared_ptr<ScriptedSpooler> spooler = [] {
        auto s = std::make_shared<ScriptedSpooler>();
        s->Answer(static_cast<uint16_t>(SpoolerMessage::eOpenPrinter), HandleReply{0, 7});
        s->Answer(static_cast<uint16_t>(SpoolerMessage::eClosePrinter), ErrorReply{0});
        SetSpoolerTransport(s);
        return s;
    }();
    return *spooler;
}

// Whether [p, p + bytes) lies inside the caller's buffer.
inline bool InBuffer(const void* p, size_t bytes, const std::vector<uint8_t>& buffer) {
    const auto* b = static_cast<const uint8_t*>(p);
    const uint8_t* end = buffer.data() + buffer.size();
    return b >= buffer.data() && b <= end && bytes <= size_t(end - b);
}
