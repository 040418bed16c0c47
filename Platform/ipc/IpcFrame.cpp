// Frame header encoding and the incremental frame decoder.
#include "Platform/ipc/IpcFrame.h"

#include "Platform/ipc/IpcCodec.h"

std::vector<uint8_t> EncodeIpcFrame(uint16_t type, uint16_t flags, uint32_t requestId,
                                    std::span<const uint8_t> payload) {
    IpcWriter w;
    // The header goes through IpcWriter, so it is little-endian. Type 3, flags 0, id 7 and a
    // 5-byte payload give 05 00 00 00 03 00 00 00 07 00 00 00, then the payload: 17 bytes in all.
    w.U32(static_cast<uint32_t>(payload.size()));
    w.U16(type);
    w.U16(flags);
    w.U32(requestId);
    auto bytes = w.Take();
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

bool IsValidIpcFrameHeader(const IpcFrameHeader& header) {
    // Only the reply and busy bits may be set, so flags 4 fails. A busy frame must also be a reply
    // with no payload, so busy alone, or a busy reply of length 1, fails.
    if (header.type == 0 || (header.flags & ~(kIpcFlagReply | kIpcFlagBusy)) != 0) return false;
    if (header.flags & kIpcFlagBusy) return (header.flags & kIpcFlagReply) != 0 && header.length == 0;
    return header.length <= kIpcMaxPayloadBytes;
}

std::vector<uint8_t> EncodeIpcBusyReply(uint16_t type, uint32_t requestId) {
    return EncodeIpcFrame(type, kIpcFlagReply | kIpcFlagBusy, requestId, {});
}

std::vector<uint8_t> EncodeIpcConnectionBusy() { return EncodeIpcBusyReply(kIpcConnectionType, kIpcConnectionRequestId); }

IpcFrameHeader ReadIpcFrameHeader(std::span<const uint8_t> bytes) {
    // first() needs at least 12 bytes. With those, all four reads succeed, so their results go
    // unchecked.
    IpcReader r(bytes.first(kIpcFrameHeaderBytes));
    IpcFrameHeader h{};
    r.U32(h.length);
    r.U16(h.type);
    r.U16(h.flags);
    r.U32(h.requestId);
    return h;
}

void IpcFrameDecoder::Feed(std::span<const uint8_t> bytes) {
    if (m_malformed || bytes.empty()) return;
    // Drop what earlier frames consumed before growing the buffer.
    if (m_start > 0) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

IpcFrameDecoder::Status IpcFrameDecoder::Next(IpcFrame& frame) {
    if (m_malformed) return Status::eMalformed;
    const size_t have = m_buffer.size() - m_start;
    if (have < kIpcFrameHeaderBytes) return Status::eNeedMore;
    const auto header = ReadIpcFrameHeader(std::span(m_buffer).subspan(m_start));
    if (!IsValidIpcFrameHeader(header)) {
        // Once set, the flag makes every later Feed a no-op and every later Next return
        // eMalformed.
        m_malformed = true;
        m_buffer.clear();
        m_start = 0;
        return Status::eMalformed;
    }
    // have is at least 12 here, so the subtraction cannot wrap. An oversized length has already
    // been refused above.
    if (have - kIpcFrameHeaderBytes < header.length) return Status::eNeedMore;
    const auto payload = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start + kIpcFrameHeaderBytes);
    frame.type = header.type;
    frame.flags = header.flags;
    frame.requestId = header.requestId;
    frame.payload.assign(payload, payload + header.length);
    m_start += kIpcFrameHeaderBytes + header.length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return Status::eFrame;
}

bool ParseIpcFrame(std::span<const uint8_t> bytes, IpcFrame& frame) {
    if (bytes.size() < kIpcFrameHeaderBytes) return false;
    const auto header = ReadIpcFrameHeader(bytes);
    // The buffer must be exactly one frame: for a header with length 8, 20 bytes pass, while 19 or
    // 21 fail.
    if (!IsValidIpcFrameHeader(header) || bytes.size() - kIpcFrameHeaderBytes != header.length) return false;
    frame.type = header.type;
    frame.flags = header.flags;
    frame.requestId = header.requestId;
    frame.payload.assign(bytes.begin() + kIpcFrameHeaderBytes, bytes.end());
    return true;
}
