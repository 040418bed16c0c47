// Feeds arbitrary bytes, as a process on the machine could send them to the
// desktop endpoint, to every tray record decoder. Whatever a decoder accepts
// encodes back to exactly the bytes it came from, and a picture it accepts
// holds exactly the pixels its size promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "Platform/shell/TrayProtocol.h"
#include "PayloadRoundTrip.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckPictures(const TrayState& state) {
    for (const auto& icon : state.icons) Check(icon.argb.size() == size_t(icon.width) * icon.height);
}


void TryDecodeListing(std::span<const uint8_t> payload) {
    IpcReader r(payload);
    std::vector<TrayListing> trays;
    if (!DecodeList(r, trays) || !r.Finish()) return;
    for (const auto& tray : trays) CheckPictures(tray.state);
    IpcWriter w;
    EncodeList(w, trays);
    Check(w.bytes().size() == payload.size() && std::equal(w.bytes().begin(), w.bytes().end(), payload.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> payload(data, size);
    CheckRoundTrip<TrayState>(payload, CheckPictures);
    CheckRoundTrip<TrayClick>(payload);
    CheckRoundTrip<TrayAction>(payload);
    TryDecodeListing(payload);
    return 0;
}
