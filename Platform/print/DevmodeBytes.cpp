// Checking, splitting and merging DEVMODE bytes.
#include "Platform/print/DevmodeBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Platform/print/PrinterDescription.h"

namespace {

// A public part must reach through dmFields to say what it sets.
constexpr size_t kMinPublicBytes = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

}  // namespace

// Copies dmSize and dmDriverExtra out with memcpy because `bytes` has no alignment. Both are
// range-checked before any other field is read. Example: dmSize = sizeof(DEVMODEW) + 16,
// dmDriverExtra = 2 and a buffer of sizeof + 18 give driver bytes taken from the last two
// positions.
std::optional<SplitDevmode> ParseDevmode(std::span<const uint8_t> bytes) {
    if (bytes.size() < kMinPublicBytes) return std::nullopt;
    WORD size = 0;
    WORD extra = 0;
    std::memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof size);
    std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    if (size < kMinPublicBytes || size > kMaxDevmodePublicBytes || extra > kMaxDevmodeDriverExtra) return std::nullopt;
    // The sum is formed in size_t. Both values are already capped, so it cannot wrap.
    if (size_t(size) + extra > bytes.size()) return std::nullopt;
    SplitDevmode out;
    out.publicPart = DefaultPrinterDevmode();
    // Copying over the defaults means that a shorter public part leaves the printer's defaults in
    // the members it lacks. The min means that a longer part has its members beyond ours dropped.
    std::memcpy(&out.publicPart, bytes.data(), std::min<size_t>(size, sizeof(DEVMODEW)));
    // publicPart is now always a full platform DEVMODEW, so dmSize is made to say so whatever the
    // input claimed.
    out.publicPart.dmSize = sizeof(DEVMODEW);
    out.publicPart.dmDriverExtra = extra;
    out.driverExtra.assign(bytes.begin() + size, bytes.begin() + size + extra);
    return out;
}

// Always writes a public part of sizeof(DEVMODEW). Driver bytes past 16 KB are cut off, and
// dmDriverExtra matches the count actually written.
std::vector<uint8_t> DevmodeToBytes(const SplitDevmode& devmode) {
    DEVMODEW head = devmode.publicPart;
    head.dmSize = sizeof(DEVMODEW);
    head.dmDriverExtra = static_cast<WORD>(std::min(devmode.driverExtra.size(), kMaxDevmodeDriverExtra));
    std::vector<uint8_t> out(sizeof(DEVMODEW) + head.dmDriverExtra);
    std::memcpy(out.data(), &head, sizeof head);
    if (head.dmDriverExtra) std::memcpy(out.data() + sizeof head, devmode.driverExtra.data(), head.dmDriverExtra);
    return out;
}

// Reads dmSize + dmDriverExtra bytes from the pointer, as the struct's own fields say. The callers
// here pass the result to ParseDevmode, which checks the sizes once more.
std::vector<uint8_t> DevmodeBytesOf(const DEVMODEW* devmode) {
    if (!devmode) return {};
    const size_t size = devmode->dmSize;
    const size_t extra = devmode->dmDriverExtra;
    if (size < kMinPublicBytes || size > kMaxDevmodePublicBytes || extra > kMaxDevmodeDriverExtra) return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(devmode);
    return std::vector<uint8_t>(bytes, bytes + size + extra);
}

// Starts from `base`. For each flag listed below that `change` sets in dmFields, it copies that
// member and sets the same flag in the result. Flags not listed here are never taken over.
SplitDevmode MergeDevmode(const SplitDevmode& base, const SplitDevmode& change) {
    SplitDevmode out = base;
    DEVMODEW& o = out.publicPart;
    const DEVMODEW& c = change.publicPart;
    const DWORD fields = c.dmFields;
    // `member` is a pointer to a DEVMODEW data member, so one lambda serves every member type.
    auto take = [&](DWORD field, auto member) {
        if (fields & field) {
            o.*member = c.*member;
            o.dmFields |= field;
        }
    };
    take(DM_ORIENTATION, &DEVMODEW::dmOrientation);
    take(DM_PAPERSIZE, &DEVMODEW::dmPaperSize);
    take(DM_PAPERLENGTH, &DEVMODEW::dmPaperLength);
    take(DM_PAPERWIDTH, &DEVMODEW::dmPaperWidth);
    take(DM_SCALE, &DEVMODEW::dmScale);
    take(DM_COPIES, &DEVMODEW::dmCopies);
    take(DM_DEFAULTSOURCE, &DEVMODEW::dmDefaultSource);
    take(DM_PRINTQUALITY, &DEVMODEW::dmPrintQuality);
    take(DM_COLOR, &DEVMODEW::dmColor);
    take(DM_DUPLEX, &DEVMODEW::dmDuplex);
    take(DM_YRESOLUTION, &DEVMODEW::dmYResolution);
    take(DM_TTOPTION, &DEVMODEW::dmTTOption);
    take(DM_COLLATE, &DEVMODEW::dmCollate);
    take(DM_MEDIATYPE, &DEVMODEW::dmMediaType);
    take(DM_DITHERTYPE, &DEVMODEW::dmDitherType);
    if (fields & DM_FORMNAME) {
        std::memcpy(o.dmFormName, c.dmFormName, sizeof o.dmFormName);
        o.dmFields |= DM_FORMNAME;
    }
    if (!change.driverExtra.empty()) out.driverExtra = change.driverExtra;
    // Keeps dmDriverExtra equal to the count of the driver bytes actually carried, whether they
    // came from base or change.
    o.dmDriverExtra = static_cast<WORD>(out.driverExtra.size());
    return out;
}
