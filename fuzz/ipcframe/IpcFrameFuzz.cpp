// Feeds arbitrary bytes, as a client or a service could send them, to the
// frame decoder in pieces, and every frame's payload to every spooler
// message decoder. Checks what each promises: no frame beyond the limit, a
// malformed stream stays refused, and whatever a decoder accepts encodes
// back to exactly the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "Platform/ipc/IpcFrame.h"
#include "Platform/spooler/SpoolerProtocol.h"
#include "PayloadRoundTrip.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void DecodeAsEveryMessage(std::span<const uint8_t> payload) {
    CheckRoundTrip<OpenPrinterRequest>(payload);
    CheckRoundTrip<HandleReply>(payload);
    CheckRoundTrip<PrinterHandleRequest>(payload);
    CheckRoundTrip<ErrorReply>(payload);
    CheckRoundTrip<GetPrinterRequest>(payload);
    CheckRoundTrip<GetPrinterReply>(payload);
    CheckRoundTrip<EnumPrintersRequest>(payload);
    CheckRoundTrip<EnumPrintersReply>(payload);
    CheckRoundTrip<GetPrinterDataRequest>(payload);
    CheckRoundTrip<GetPrinterDataReply>(payload);
    CheckRoundTrip<SetPrinterDataRequest>(payload);
    CheckRoundTrip<DeletePrinterDataRequest>(payload);
    CheckRoundTrip<AddPrinterRequest>(payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte sets how the stream is cut into reads, so frames
    // straddle read boundaries in every way.
    const size_t piece = size_t(data[0] % 31) + 1;
    const std::span<const uint8_t> stream(data + 1, size - 1);

    IpcFrameDecoder decoder;
    size_t fed = 0, consumed = 0;
    bool malformed = false;
    while (fed < stream.size()) {
        const size_t n = std::min(piece, stream.size() - fed);
        decoder.Feed(stream.subspan(fed, n));
        fed += n;
        for (;;) {
            IpcFrame frame;
            const auto status = decoder.Next(frame);
            if (status == IpcFrameDecoder::Status::eNeedMore) break;
            if (status == IpcFrameDecoder::Status::eMalformed) {
                malformed = true;
                break;
            }
            Check(!malformed);
            Check(frame.type != 0 && frame.payload.size() <= kIpcMaxPayloadBytes);
            consumed += kIpcFrameHeaderBytes + frame.payload.size();
            Check(consumed <= fed);
            // The frame re-encodes to the bytes it was cut from.
            const auto bytes = EncodeIpcFrame(frame.type, frame.flags, frame.requestId, frame.payload);
            Check(std::equal(bytes.begin(), bytes.end(), stream.begin() + static_cast<std::ptrdiff_t>(consumed - bytes.size())));
            IpcFrame parsed;
            Check(ParseIpcFrame(bytes, parsed) && parsed.payload == frame.payload);
            DecodeAsEveryMessage(frame.payload);
        }
        if (malformed) break;
    }
    if (malformed) {
        IpcFrame frame;
        decoder.Feed(EncodeIpcFrame(1, 0, 1, {}));
        Check(decoder.Next(frame) == IpcFrameDecoder::Status::eMalformed);
    } else {
        Check(decoder.buffered() == fed - consumed);
    }
    // The whole input as one payload too: decoders must stand any bytes.
    DecodeAsEveryMessage(stream);
    return 0;
}
