// Feeds arbitrary bytes, as a process on the machine could send them to the
// desktop endpoint (or the endpoint to a process), to every window record
// decoder. Whatever a decoder accepts encodes back to exactly the bytes it
// came from, a picture it accepts holds exactly the pixels its size
// promises, and an action it accepts is of a kind there is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "PayloadRoundTrip.h"
#include "Platform/ui/DesktopProtocol.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> payload(data, size);
    CheckRoundTrip<PublishedWindows>(payload);
    CheckRoundTrip<WindowListing>(payload);
    CheckRoundTrip<WindowAction>(payload, [](const WindowAction& a) {
        Check(static_cast<uint8_t>(a.kind) <= kLastWindowActionKind);
    });
    CheckRoundTrip<WindowActionResult>(payload);
    CheckRoundTrip<WindowPicture>(payload, [](const WindowPicture& p) {
        Check(p.width <= kMaxPictureSide && p.height <= kMaxPictureSide);
        Check(p.argb.size() == size_t(p.width) * p.height);
    });
    CheckRoundTrip<OpenedAddressRecord>(payload);
    return 0;
}
