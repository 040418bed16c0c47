/*
 * Checks the frame codec against its wire form: a 12-byte header of payload length, type, flags
 * and request id, little-endian, then the payload. The stream decoder takes bytes cut anywhere and
 * hands out whole frames through Next, keeping a partial frame buffered and staying refused after
 * a bad header. ParseIpcFrame accepts a span only when it holds exactly one valid frame.
 */
#include "Platform/ipc/IpcFrame.h"

#include <gtest/gtest.h>

#include "Platform/ipc/IpcCodec.h"

namespace {

// Writes a bare header in wire order with no payload after it, so a test can forge headers
// EncodeIpcFrame would not produce, including lengths whose payload never follows.
std::vector<uint8_t> Header(uint32_t length, uint16_t type, uint16_t flags, uint32_t id) {
    IpcWriter w;
    w.U32(length);
    w.U16(type);
    w.U16(flags);
    w.U32(id);
    return w.Take();
}

TEST(IpcFrame, HeaderLayoutOnTheWire) {
    const std::vector<uint8_t> payload{0xAA, 0xBB};
    const auto bytes = EncodeIpcFrame(0x0102, kIpcFlagReply, 0x0A0B0C0D, payload);
    // Worked bytes: length 2 gives 02 00 00 00, type 0x0102 gives 02 01, the reply flag gives 01
    // 00, id 0x0A0B0C0D gives 0D 0C 0B 0A, then the two payload bytes.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0, 0x02, 0x01, 0x01, 0x00, 0x0D, 0x0C, 0x0B, 0x0A, 0xAA, 0xBB}));
}

TEST(IpcFrame, DecoderCutsAStreamFedByteByByte) {
    std::vector<uint8_t> stream;
    for (uint32_t id = 1; id <= 3; ++id) {
        std::vector<uint8_t> payload(id * 5, static_cast<uint8_t>(id));
        auto f = EncodeIpcFrame(7, 0, id, payload);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // A frame with an empty payload is complete once its 12 header bytes are in.
    auto empty = EncodeIpcFrame(9, kIpcFlagReply, 4, {});
    stream.insert(stream.end(), empty.begin(), empty.end());

    IpcFrameDecoder d;
    std::vector<IpcFrame> frames;
    for (uint8_t byte : stream) {
        d.Feed(std::span(&byte, 1));
        // After each single byte, every frame it completes is collected; the 5-, 10- and 15-byte
        // payloads each span many feeds.
        IpcFrame f;
        while (d.Next(f) == IpcFrameDecoder::Status::eFrame) frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 4u);
    for (uint32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(frames[id - 1].type, 7);
        EXPECT_EQ(frames[id - 1].requestId, id);
        EXPECT_EQ(frames[id - 1].payload, std::vector<uint8_t>(id * 5, static_cast<uint8_t>(id)));
        EXPECT_FALSE(frames[id - 1].IsReply());
    }
    EXPECT_TRUE(frames[3].IsReply());
    EXPECT_TRUE(frames[3].payload.empty());
    // Nothing is left buffered: the last byte fed ended the empty frame exactly.
    EXPECT_EQ(d.buffered(), 0u);
}

TEST(IpcFrame, DecoderTakesSeveralFramesFromOneFeed) {
    auto a = EncodeIpcFrame(1, 0, 1, std::vector<uint8_t>{1});
    auto b = EncodeIpcFrame(2, 0, 2, std::vector<uint8_t>{2, 2});
    a.insert(a.end(), b.begin(), b.end());
    a.push_back(0x05);   // the first byte of a third frame
    IpcFrameDecoder d;
    d.Feed(a);
    IpcFrame f;
    ASSERT_EQ(d.Next(f), IpcFrameDecoder::Status::eFrame);
    EXPECT_EQ(f.requestId, 1u);
    ASSERT_EQ(d.Next(f), IpcFrameDecoder::Status::eFrame);
    EXPECT_EQ(f.payload, (std::vector<uint8_t>{2, 2}));
    // The lone 0x05 is a header fragment: it stays buffered and no frame is reported.
    EXPECT_EQ(d.Next(f), IpcFrameDecoder::Status::eNeedMore);
    EXPECT_EQ(d.buffered(), 1u);
}

TEST(IpcFrame, BusyRepliesTellARequestFromTheConnection) {
    auto stream = EncodeIpcBusyReply(7, 3);
    const auto away = EncodeIpcConnectionBusy();
    stream.insert(stream.end(), away.begin(), away.end());
    IpcFrameDecoder d;
    d.Feed(stream);
    IpcFrame f;
    ASSERT_EQ(d.Next(f), IpcFrameDecoder::Status::eFrame);
    // A busy reply to one request carries that request's type and id; only TurnsConnectionAway
    // tells it from the connection-wide refusal.
    EXPECT_TRUE(f.IsReply() && f.IsBusy());
    EXPECT_FALSE(f.TurnsConnectionAway());
    EXPECT_EQ(f.type, 7);
    EXPECT_EQ(f.requestId, 3u);
    ASSERT_EQ(d.Next(f), IpcFrameDecoder::Status::eFrame);
    EXPECT_TRUE(f.IsReply() && f.TurnsConnectionAway());
    // An ordinary reply to the connection's type and id is no refusal.
    ASSERT_TRUE(ParseIpcFrame(EncodeIpcFrame(kIpcConnectionType, kIpcFlagReply, kIpcConnectionRequestId, {}), f));
    EXPECT_FALSE(f.TurnsConnectionAway());
}

struct BadHeader {
    const char* what;
    std::vector<uint8_t> bytes;
};

// Each header breaks one rule of type, flags or length.
const BadHeader kBadHeaders[] = {
    {"type 0", Header(0, 0, 0, 1)},
    {"unknown flag bit", Header(0, 1, 0x0004, 1)},
    {"busy on a request", Header(0, 1, kIpcFlagBusy, 1)},
    {"busy reply with a payload", Header(1, 1, kIpcFlagReply | kIpcFlagBusy, 1)},
    {"all flag bits", Header(0, 1, 0xFFFF, 1)},
    {"payload one above the limit", Header(kIpcMaxPayloadBytes + 1, 1, 0, 1)},
    {"payload of 4 GiB", Header(0xFFFFFFFF, 1, 0, 1)},
};

TEST(IpcFrame, DecoderRefusesBadHeadersAtOnceAndForGood) {
    for (const auto& c : kBadHeaders) {
        IpcFrameDecoder d;
        d.Feed(c.bytes);
        IpcFrame f;
        // Refused on the header alone: the oversized payload is never awaited.
        EXPECT_EQ(d.Next(f), IpcFrameDecoder::Status::eMalformed) << c.what;
        // A refused header is dropped from the buffer.
        EXPECT_EQ(d.buffered(), 0u) << c.what;
        // A valid frame fed afterwards is still refused: a stream that went bad once is never
        // resynchronized.
        d.Feed(EncodeIpcFrame(1, 0, 1, {}));
        EXPECT_EQ(d.Next(f), IpcFrameDecoder::Status::eMalformed) << c.what;
    }
}

TEST(IpcFrame, LimitIsInclusive) {
    IpcFrameDecoder d;
    // A length equal to kIpcMaxPayloadBytes is accepted, so the decoder waits for that payload
    // instead of refusing.
    d.Feed(Header(kIpcMaxPayloadBytes, 1, 0, 1));
    IpcFrame f;
    EXPECT_EQ(d.Next(f), IpcFrameDecoder::Status::eNeedMore);
}

TEST(IpcFrame, ParseWantsExactlyOneFrame) {
    const auto good = EncodeIpcFrame(3, 0, 9, std::vector<uint8_t>{1, 2, 3});
    IpcFrame f;
    ASSERT_TRUE(ParseIpcFrame(good, f));
    EXPECT_EQ(f.type, 3);
    EXPECT_EQ(f.requestId, 9u);
    EXPECT_EQ(f.payload, (std::vector<uint8_t>{1, 2, 3}));

    auto longer = good;
    longer.push_back(0);
    EXPECT_FALSE(ParseIpcFrame(longer, f));
    // One byte short, or five bytes (less than a header), fails rather than counting as partial.
    EXPECT_FALSE(ParseIpcFrame(std::span(good).first(good.size() - 1), f));
    EXPECT_FALSE(ParseIpcFrame(std::span(good).first(5), f));
    // Parse applies the same header rules as the stream decoder.
    for (const auto& c : kBadHeaders) EXPECT_FALSE(ParseIpcFrame(c.bytes, f)) << c.what;
}

}  // namespace
