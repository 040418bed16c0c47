// Dialog records of the resource packs: writing and checked reading.
#include "Platform/res/DialogResource.h"

#include "Platform/res/ByteReader.h"

namespace {

// Writes the four 16-bit fields in the order x, y, cx, cy. The dialog header and each control use
// this same order, and the decoder reads them back in it.
void WriteRect(ByteWriter& w, int16_t x, int16_t y, int16_t cx, int16_t cy) {
    w.I16(x);
    w.I16(y);
    w.I16(cx);
    w.I16(cy);
}

// Sets the reason only when the caller passed a string. It returns std::nullopt, which converts to
// the empty result of either decode path, so each refusal is a single return.
std::nullopt_t Fail(std::string* error, const char* what) {
    if (error) *error = what;
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeDialogResource(const DialogResource& d) {
    // Refusing more than kMaxDialogControls (1024) here keeps the u16 count written below exact.
    // It also means every record written passes the decoder's own count check.
    if (d.controls.size() > kMaxDialogControls) return std::nullopt;
    ByteWriter w;
    w.U16(kDialogRecordVersion);
    w.U32(d.style);
    w.U32(d.exStyle);
    WriteRect(w, d.x, d.y, d.cx, d.cy);
    w.U16(d.menuId);
    if (!w.CountedText(d.caption)) return std::nullopt;
    w.U16(d.pointSize);
    w.U16(d.weight);
    w.U8(d.italic ? 1 : 0);
    // This is the reserved byte. The decoder refuses any value but 0 here.
    w.U8(0);
    if (!w.CountedText(d.faceName)) return std::nullopt;
    w.U16(static_cast<uint16_t>(d.controls.size()));
    for (const auto& c : d.controls) {
        w.U32(c.id);
        w.U32(c.style);
        w.U32(c.exStyle);
        WriteRect(w, c.x, c.y, c.cx, c.cy);
        // A text too long for its u16 count makes CountedText fail. The whole encode then yields
        // nullopt, never part of a record.
        if (!w.CountedText(c.windowClass) || !w.CountedText(c.title)) return std::nullopt;
        w.U16(c.imageId);
    }
    return w.Take();
}

std::optional<DialogResource> DecodeDialogResource(std::span<const uint8_t> bytes, std::string* error) {
    ByteReader r(bytes);
    DialogResource d;
    // The version is read and checked on its own before any other field. A record of another
    // version is therefore reported as unknown, not as truncated or malformed.
    auto version = r.U16();
    if (!version) return Fail(error, "dialog record is truncated");
    if (*version != kDialogRecordVersion) return Fail(error, "dialog record has an unknown version");

    auto style = r.U32();
    auto exStyle = r.U32();
    auto x = r.I16();
    auto y = r.I16();
    auto cx = r.I16();
    auto cy = r.I16();
    auto menu = r.U16();
    auto caption = r.CountedText();
    auto pointSize = r.U16();
    auto weight = r.U16();
    auto italic = r.U8();
    auto reserved = r.U8();
    auto face = r.CountedText();
    auto count = r.U16();
    // All header reads happen first and are then tested together. Any field that ran past the end
    // turns into the one truncation reason.
    if (!style || !exStyle || !x || !y || !cx || !cy || !menu || !caption || !pointSize || !weight || !italic ||
        !reserved || !face || !count)
        return Fail(error, "dialog record is truncated");
    // italic may only be 0 or 1 and reserved only 0. Under this rule a decoded record encodes back
    // to the same bytes.
    if (*italic > 1 || *reserved != 0) return Fail(error, "dialog record has a bad font field");
    // The count is checked before the reserve below. The allocation therefore never exceeds 1024
    // controls, whatever count the bytes claim.
    if (*count > kMaxDialogControls) return Fail(error, "dialog record has too many controls");

    d.style = *style;
    d.exStyle = *exStyle;
    d.x = *x;
    d.y = *y;
    d.cx = *cx;
    d.cy = *cy;
    d.menuId = *menu;
    d.caption = std::move(*caption);
    d.pointSize = *pointSize;
    d.weight = *weight;
    d.italic = *italic != 0;
    d.faceName = std::move(*face);

    d.controls.reserve(*count);
    for (uint16_t i = 0; i < *count; ++i) {
        DialogControlResource c;
        auto id = r.U32();
        auto cs = r.U32();
        auto cex = r.U32();
        auto ccx = r.I16();
        auto ccy = r.I16();
        auto ccw = r.I16();
        auto cch = r.I16();
        auto cls = r.CountedText();
        auto title = r.CountedText();
        auto image = r.U16();
        if (!id || !cs || !cex || !ccx || !ccy || !ccw || !cch || !cls || !title || !image)
            return Fail(error, "dialog record is truncated in a control");
        // The encoder writes an empty class without complaint, so only this check refuses a
        // control with no class.
        if (cls->empty()) return Fail(error, "dialog control has no window class");
        c.id = *id;
        c.style = *cs;
        c.exStyle = *cex;
        c.x = *ccx;
        c.y = *ccy;
        c.cx = *ccw;
        c.cy = *cch;
        c.windowClass = std::move(*cls);
        c.title = std::move(*title);
        c.imageId = *image;
        d.controls.push_back(std::move(c));
    }
    // The record must end exactly after its last control. Without this, any bytes appended after a
    // valid record would pass.
    if (!r.AtEnd()) return Fail(error, "dialog record has bytes after its last control");
    return d;
}
