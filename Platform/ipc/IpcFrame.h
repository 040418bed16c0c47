// The frame of the machine's service protocols on a stream socket: a 12-byte
// header (payload length, message type, flags, request id; little-endian),
// then the payload. A reply carries the type and request id of its request
// and the reply flag; a busy reply (no payload) says the service did not run
// the request. Anything else (a zero type, unknown flag bits, a busy frame
// that is not an empty reply, a payload above the limit) is malformed, and a
// malformed frame ends the
// connection: after one bad header nothing that follows can be trusted to be
// aligned on a frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// On the wire, field by field: length, type, flags, requestId.
struct IpcFrameHeader {
    uint32_t length;      // payload bytes after the header
    uint16_t type;        // message type, never 0
    uint16_t flags;       // kIpcFlagReply, kIpcFlagReply | kIpcFlagBusy, or 0
    uint32_t requestId;   // chosen by the client, echoed by the reply
};
static_assert(sizeof(IpcFrameHeader) == 12);

constexpr size_t kIpcFrameHeaderBytes = 12;
constexpr uint16_t kIpcFlagReply = 0x0001;
// With kIpcFlagReply and no payload: the service did not run the request,
// having no room for it now (no thread to be had, or as many waits as it
// takes). Nothing of the request happened, so it may be sent again.
constexpr uint16_t kIpcFlagBusy = 0x0002;
// A busy reply with this type and request id answers the connection, not a
// request: the service turned it away before reading anything on it (as many
// clients as it takes, or no thread to serve another) and closes it. No
// service protocol uses the type.
constexpr uint16_t kIpcConnectionType = 0xFFFF;
constexpr uint32_t kIpcConnectionRequestId = 0;
// Large enough for a printer list with every printer's DEVMODE; a peer that
// announces more is refused before any of it is read.
constexpr uint32_t kIpcMaxPayloadBytes = 8u << 20;

struct IpcFrame {
    uint16_t type = 0;
    uint16_t flags = 0;
    uint32_t requestId = 0;
    std::vector<uint8_t> payload;

    bool IsReply() const { return (flags & kIpcFlagReply) != 0; }
    bool IsBusy() const { return (flags & kIpcFlagBusy) != 0; }
    // A busy reply to the connection as a whole.
    bool TurnsConnectionAway() const {
        return IsBusy() && type == kIpcConnectionType && requestId == kIpcConnectionRequestId;
    }
};

// Header and payload as one buffer, ready to send. The payload must be within
// kIpcMaxPayloadBytes and the type not 0 (callers guarantee both).
std::vector<uint8_t> EncodeIpcFrame(uint16_t type, uint16_t flags, uint32_t requestId,
                                    std::span<const uint8_t> payload);

// Whether a header read off the wire is acceptable.
bool IsValidIpcFrameHeader(const IpcFrameHeader& header);

// Reads the 12 header bytes (at least kIpcFrameHeaderBytes must be given).
IpcFrameHeader ReadIpcFrameHeader(std::span<const uint8_t> bytes);

// Cuts a byte stream into frames as it arrives. The header is checked as soon
// as it is complete, so an oversized length is refused without waiting for,
// or buffering, the payload it announces.
class IpcFrameDecoder {
public:
    enum class Status { eFrame, eNeedMore, eMalformed };

    void Feed(std::span<const uint8_t> bytes);
    // The next complete frame, if any. Once eMalformed, always eMalformed.
    Status Next(IpcFrame& frame);
    // Bytes held that do not yet make a frame.
    size_t buffered() const { return m_buffer.size() - m_start; }

private:
    std::vector<uint8_t> m_buffer;
    size_t m_start = 0;
    bool m_malformed = false;
};

// The busy reply to a request, and the one that turns a connection away.
std::vector<uint8_t> EncodeIpcBusyReply(uint16_t type, uint32_t requestId);
std::vector<uint8_t> EncodeIpcConnectionBusy();

// Exactly one well-formed frame and nothing after it (the in-process
// transport's check that what it carries would cross a socket intact).
bool ParseIpcFrame(std::span<const uint8_t> bytes, IpcFrame& frame);
