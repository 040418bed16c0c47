// Encoding the tray protocol's records.
#include "Platform/shell/TrayProtocol.h"

namespace {

// The largest picture a tray icon may publish: the icon sizes in use are far below it.
constexpr uint32_t kMaxIconSide = 256;

}  // namespace

// Decode reads the fields in this same order, so a field added to one function must be added at
// the same place in the other.
void Encode(IpcWriter& w, const TrayIconRecord& r) {
    w.U64(r.owner);
    w.U32(r.id);
    w.String(r.tip);
    w.U32(r.width);
    w.U32(r.height);
    // The pixels are sent as one blob of raw bytes, four per pixel.
    w.Blob(std::span(reinterpret_cast<const uint8_t*>(r.argb.data()), r.argb.size() * sizeof(uint32_t)));
}

bool Decode(IpcReader& r, TrayIconRecord& out) {
    std::vector<uint8_t> pixels;
    // The && chain stops at the first field that fails, so the remaining fields of out keep
    // whatever they held.
    if (!(r.U64(out.owner) && r.U32(out.id) && r.String(out.tip) && r.U32(out.width) && r.U32(out.height) &&
          r.Blob(pixels)))
        return false;
    // The picture's bytes must be exactly its pixels.
    if (out.width > kMaxIconSide || out.height > kMaxIconSide ||
        pixels.size() != size_t(out.width) * out.height * sizeof(uint32_t))
        return false;
    out.argb.resize(size_t(out.width) * out.height);
    // Each pixel is built from four bytes, lowest first: bytes 0x11 0x22 0x33 0x44 give
    // 0x44332211.
    for (size_t i = 0; i < out.argb.size(); ++i)
        out.argb[i] = uint32_t(pixels[4 * i]) | uint32_t(pixels[4 * i + 1]) << 8 | uint32_t(pixels[4 * i + 2]) << 16 |
                      uint32_t(pixels[4 * i + 3]) << 24;
    return true;
}

void Encode(IpcWriter& w, const TrayMenuItemRecord& r) {
    w.U32(r.id);
    w.U32(r.flags);
    w.String(r.text);
}

bool Decode(IpcReader& r, TrayMenuItemRecord& out) { return r.U32(out.id) && r.U32(out.flags) && r.String(out.text); }

// The fields are written in order: icon list, open flag, menu owner, item list. Decode reads them
// in the same order.
void Encode(IpcWriter& w, const TrayState& r) {
    EncodeList(w, r.icons);
    w.Bool(r.menuOpen);
    w.U64(r.menuOwner);
    EncodeList(w, r.menuItems);
}

bool Decode(IpcReader& r, TrayState& out) {
    return DecodeList(r, out.icons) && r.Bool(out.menuOpen) && r.U64(out.menuOwner) && DecodeList(r, out.menuItems);
}

void Encode(IpcWriter& w, const TrayListing& r) {
    w.U32(r.pid);
    Encode(w, r.state);
}

bool Decode(IpcReader& r, TrayListing& out) { return r.U32(out.pid) && Decode(r, out.state); }

void Encode(IpcWriter& w, const TrayClick& r) {
    w.U32(r.pid);
    w.U64(r.owner);
    w.U32(r.id);
    w.U32(r.mouseMessage);
}

bool Decode(IpcReader& r, TrayClick& out) {
    return r.U32(out.pid) && r.U64(out.owner) && r.U32(out.id) && r.U32(out.mouseMessage);
}

void Encode(IpcWriter& w, const TrayAction& r) {
    w.U8(r.kind);
    w.U64(r.owner);
    w.U32(r.id);
    w.U32(r.mouseMessage);
}

bool Decode(IpcReader& r, TrayAction& out) {
    // kind is checked as soon as it is read, so a value above eDismiss (3), such as 4, is rejected
    // before the other fields are read.
    return r.U8(out.kind) && out.kind <= TrayAction::eDismiss && r.U64(out.owner) && r.U32(out.id) &&
           r.U32(out.mouseMessage);
}

// Picture size is not checked here; Decode already limits each side to 256.
bool WithinTrayLimits(const TrayState& state) {
    if (state.icons.size() > kMaxTrayIcons || state.menuItems.size() > kMaxTrayMenuItems) return false;
    // Lengths are counted in UTF-16 units; a tip of exactly 512 units passes, and 513 fails.
    for (const auto& icon : state.icons)
        if (icon.tip.size() > kMaxTrayTextLength) return false;
    for (const auto& item : state.menuItems)
        if (item.text.size() > kMaxTrayTextLength) return false;
    return true;
}
