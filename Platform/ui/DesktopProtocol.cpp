// Encoding the desktop's window records.
#include "Platform/ui/DesktopProtocol.h"

namespace {

void EncodeRect(IpcWriter& w, const RECT& r) {
    // The order is left, top, right, bottom. A negative coordinate travels as its 32-bit
    // two's-complement pattern, so -4 is written as 0xFFFFFFFC and DecodeRect casts it back to -4.
    w.U32(static_cast<uint32_t>(r.left));
    w.U32(static_cast<uint32_t>(r.top));
    w.U32(static_cast<uint32_t>(r.right));
    w.U32(static_cast<uint32_t>(r.bottom));
}

bool DecodeRect(IpcReader& r, RECT& out) {
    uint32_t v[4] = {};
    // All four words are read before `out` is assigned, so a short read leaves `out` as it was.
    if (!(r.U32(v[0]) && r.U32(v[1]) && r.U32(v[2]) && r.U32(v[3]))) return false;
    out = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
    return true;
}

// The reader has no signed form, so the value is read as u32 and reinterpreted. `out` is untouched
// when the read fails.
bool DecodeI32(IpcReader& r, int32_t& out) {
    uint32_t v = 0;
    if (!r.U32(v)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Counted lists of plain values, read one by one as DecodeList reads records.
void EncodeTexts(IpcWriter& w, const std::vector<std::u16string>& texts) {
    // The element count comes first, narrowed to 32 bits, then each text follows in order.
    w.U32(static_cast<uint32_t>(texts.size()));
    for (const auto& text : texts) w.String(text);
}

bool DecodeTexts(IpcReader& r, std::vector<std::u16string>& out) {
    uint32_t count = 0;
    if (!r.U32(count)) return false;
    // `out` is cleared only once the count has been read. Elements are added one per read, so a
    // count larger than what actually follows costs memory only for the elements present. On
    // failure `out` holds the elements read so far plus a default last one.
    out.clear();
    for (uint32_t i = 0; i < count; ++i)
        if (!r.String(out.emplace_back())) return false;
    return true;
}

void EncodeNumbers(IpcWriter& w, const std::vector<int32_t>& numbers) {
    w.U32(static_cast<uint32_t>(numbers.size()));
    for (int32_t n : numbers) w.U32(static_cast<uint32_t>(n));
}

// This mirrors DecodeTexts, with each number read through DecodeI32 so negative values such as -1
// come back intact.
bool DecodeNumbers(IpcReader& r, std::vector<int32_t>& out) {
    uint32_t count = 0;
    if (!r.U32(count)) return false;
    out.clear();
    for (uint32_t i = 0; i < count; ++i)
        if (!DecodeI32(r, out.emplace_back())) return false;
    return true;
}

}  // namespace

void Encode(IpcWriter& w, const ControlRecord& r) {
    // The field order here is the wire format. Decode below must read exactly this sequence,
    // because the record carries no tags or field lengths.
    w.U64(r.handle);
    w.U64(r.parent);
    w.U32(static_cast<uint32_t>(r.id));
    w.String(r.className);
    w.String(r.text);
    w.Bool(r.shown);
    w.Bool(r.enabled);
    EncodeRect(w, r.rect);
    w.U32(static_cast<uint32_t>(r.check));
    EncodeTexts(w, r.items);
    EncodeNumbers(w, r.selected);
    EncodeNumbers(w, r.images);
}

bool Decode(IpcReader& r, ControlRecord& out) {
    // The && chain stops at the first field that fails. Fields of `out` decoded before that point
    // stay overwritten.
    return r.U64(out.handle) && r.U64(out.parent) && DecodeI32(r, out.id) && r.String(out.className) &&
           r.String(out.text) && r.Bool(out.shown) && r.Bool(out.enabled) && DecodeRect(r, out.rect) &&
           DecodeI32(r, out.check) && DecodeTexts(r, out.items) && DecodeNumbers(r, out.selected) &&
           DecodeNumbers(r, out.images);
}

void Encode(IpcWriter& w, const WindowRecord& r) {
    w.U64(r.handle);
    w.U64(r.owner);
    w.String(r.className);
    w.String(r.title);
    w.Bool(r.shown);
    w.Bool(r.enabled);
    EncodeRect(w, r.rect);
    EncodeRect(w, r.client);
    w.U64(r.activated);
    // The controls are nested inside the window as a list of ControlRecords, so a window and all
    // its descendants are one record.
    EncodeList(w, r.controls);
}

bool Decode(IpcReader& r, WindowRecord& out) {
    return r.U64(out.handle) && r.U64(out.owner) && r.String(out.className) && r.String(out.title) &&
           r.Bool(out.shown) && r.Bool(out.enabled) && DecodeRect(r, out.rect) && DecodeRect(r, out.client) &&
           r.U64(out.activated) && DecodeList(r, out.controls);
}

void Encode(IpcWriter& w, const PublishedWindows& r) {
    w.String(r.program);
    EncodeList(w, r.windows);
}

bool Decode(IpcReader& r, PublishedWindows& out) { return r.String(out.program) && DecodeList(r, out.windows); }

// Delegating to EncodeListedWindow makes both forms produce identical bytes, which the one Decode
// for ListedWindow reads.
void Encode(IpcWriter& w, const ListedWindow& r) { EncodeListedWindow(w, r.pid, r.program, r.foreground, r.window); }

void EncodeListedWindow(IpcWriter& w, uint32_t pid, std::u16string_view program, bool foreground,
                        const WindowRecord& window) {
    w.U32(pid);
    w.String(program);
    w.Bool(foreground);
    Encode(w, window);
}

bool Decode(IpcReader& r, ListedWindow& out) {
    return r.U32(out.pid) && r.String(out.program) && r.Bool(out.foreground) && Decode(r, out.window);
}

void Encode(IpcWriter& w, const WindowListing& r) {
    w.U64(r.generation);
    EncodeList(w, r.windows);
}

bool Decode(IpcReader& r, WindowListing& out) { return r.U64(out.generation) && DecodeList(r, out.windows); }

void Encode(IpcWriter& w, const KeyStroke& r) {
    w.U16(r.virtualKey);
    w.Bool(r.up);
}

bool Decode(IpcReader& r, KeyStroke& out) { return r.U16(out.virtualKey) && r.Bool(out.up); }

void Encode(IpcWriter& w, const WindowAction& r) {
    w.U64(r.serial);
    // The kind is a single byte placed straight after the 8-byte serial. The test relies on it
    // sitting at offset 8.
    w.U8(static_cast<uint8_t>(r.kind));
    w.U64(r.window);
    w.U32(static_cast<uint32_t>(r.control));
    w.U32(static_cast<uint32_t>(r.index));
    w.Bool(r.flag);
    w.U32(r.waitMs);
    w.String(r.text);
    EncodeList(w, r.keys);
}

bool Decode(IpcReader& r, WindowAction& out) {
    uint8_t kind = 0;
    // The kind byte is checked before it is cast. A value above kLastWindowActionKind fails the
    // whole decode, so out.kind never holds a value outside the enum.
    if (!(r.U64(out.serial) && r.U8(kind)) || kind > kLastWindowActionKind) return false;
    out.kind = static_cast<WindowActionKind>(kind);
    return r.U64(out.window) && DecodeI32(r, out.control) && DecodeI32(r, out.index) && r.Bool(out.flag) &&
           r.U32(out.waitMs) && r.String(out.text) && DecodeList(r, out.keys);
}

void Encode(IpcWriter& w, const WindowActionResult& r) {
    w.U64(r.serial);
    w.U32(r.status);
    w.Blob(r.payload);
}

bool Decode(IpcReader& r, WindowActionResult& out) { return r.U64(out.serial) && r.U32(out.status) && r.Blob(out.payload); }

void Encode(IpcWriter& w, const WindowPicture& r) {
    w.U32(r.width);
    w.U32(r.height);
    // No pixel count is written. The decoder derives it from width times height.
    for (uint32_t pixel : r.argb) w.U32(pixel);
}

bool Decode(IpcReader& r, WindowPicture& out) {
    // Both sides are limited before they are multiplied, so the count is at most 1400 × 1400 =
    // 1,960,000 pixels (7,840,000 bytes), well inside size_t.
    if (!(r.U32(out.width) && r.U32(out.height)) || out.width > kMaxPictureSide || out.height > kMaxPictureSide)
        return false;
    // The pixels are the rest of the record: exactly as many as the size says.
    const size_t count = size_t(out.width) * out.height;
    // The bytes left are checked before resizing, so a header that claims more pixels than follow
    // fails without allocating. For example, a 2 × 2 picture needs 16 bytes after its header.
    if (r.remaining() < count * sizeof(uint32_t)) return false;
    out.argb.resize(count);
    for (uint32_t& pixel : out.argb)
        if (!r.U32(pixel)) return false;
    return true;
}

void Encode(IpcWriter& w, const OpenedAddressRecord& r) {
    w.U32(r.pid);
    w.String(r.address);
}

bool Decode(IpcReader& r, OpenedAddressRecord& out) { return r.U32(out.pid) && r.String(out.address); }

// Each limit is checked as soon as its count can pass it, and the first one exceeded returns
// false. Only the total text length waits until the end.
bool WithinPublishLimits(const PublishedWindows& published) {
    size_t controls = 0, items = 0, text = 0;
    // Each text within its own limit; all of them counted towards the total.
    const auto fits = [&](const std::u16string& t) {
        // A text is added to the total even when it fails its own limit. That is harmless, because
        // the call returns false straight after.
        text += t.size();
        return t.size() <= kMaxPublishedTextLength;
    };
    if (published.windows.size() > kMaxPublishedWindows || !fits(published.program)) return false;
    for (const WindowRecord& w : published.windows) {
        if (!fits(w.className) || !fits(w.title)) return false;
        controls += w.controls.size();
        // The control count accumulates across windows and is checked after each window. Three
        // windows of 3000 controls therefore fail at the third window.
        if (controls > kMaxPublishedControls) return false;
        for (const ControlRecord& c : w.controls) {
            if (!fits(c.className) || !fits(c.text)) return false;
            // Selections and images are of the control's items.
            if (c.selected.size() > c.items.size() || c.images.size() > c.items.size()) return false;
            items += c.items.size();
            if (items > kMaxPublishedItems) return false;
            for (const auto& item : c.items)
                if (!fits(item)) return false;
        }
    }
    // The total covers the program name, the class names, the titles, the control texts and the
    // items.
    return text <= kMaxPublishedTextTotal;
}
