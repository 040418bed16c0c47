// Writing and reading spooled documents.
#include "Platform/print/SpoolFile.h"

#include <cstdlib>
#include <cstring>

#include "Platform/ipc/IpcCodec.h"

namespace {

constexpr int32_t kMaxFontExtent = 4096;  // pixels; a font taller than two pages is no request
constexpr int32_t kMaxPenWidth = 32767;
// GDI's coordinate space is 28 bits wide; within it, sums of two
// coordinates (a point and an origin, a corner and a size) cannot overflow.
constexpr int32_t kMaxCoordinate = 1 << 27;

// The int64 parameter takes any int32 or LONG without narrowing.
bool InSpace(int64_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }
bool InSpace(const POINT& p) { return InSpace(p.x) && InSpace(p.y); }
bool InSpace(const RECT& r) { return InSpace(r.left) && InSpace(r.top) && InSpace(r.right) && InSpace(r.bottom); }

// Signed values travel as their 32-bit pattern, and ReadI32 turns them back.
void WriteI32(IpcWriter& w, int32_t v) { w.U32(static_cast<uint32_t>(v)); }

bool ReadI32(IpcReader& r, int32_t& v) {
    uint32_t u = 0;
    if (!r.U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
}

// Binding LONG& to an int32_t& parameter compiles only when LONG is the same type as int32_t.
bool ReadLong(IpcReader& r, LONG& v) { return ReadI32(r, v); }

void WriteRect(IpcWriter& w, const RECT& rect) {
    WriteI32(w, rect.left);
    WriteI32(w, rect.top);
    WriteI32(w, rect.right);
    WriteI32(w, rect.bottom);
}

bool ReadRect(IpcReader& r, RECT& rect) {
    return ReadLong(r, rect.left) && ReadLong(r, rect.top) && ReadLong(r, rect.right) && ReadLong(r, rect.bottom);
}

// The field order here is the wire format, and ReadState must read in exactly the same order.
void WriteState(IpcWriter& w, const DrawState& s) {
    w.U32(s.textColor);
    w.U32(s.bkColor);
    WriteI32(w, s.bkMode);
    w.U32(s.textAlign);
    WriteI32(w, s.stretchMode);
    WriteI32(w, s.viewportOrg.x);
    WriteI32(w, s.viewportOrg.y);
    WriteI32(w, s.currentPos.x);
    WriteI32(w, s.currentPos.y);
    w.Bool(s.clip.has_value());
    if (s.clip) WriteRect(w, *s.clip);
    w.U32(s.brushStyle);
    w.U32(s.brushColor);
    WriteI32(w, s.penStyle);
    WriteI32(w, s.penWidth);
    w.U32(s.penColor);
    // The font goes out as the raw bytes of its struct. The reader accepts only a blob of exactly
    // that size.
    w.Blob(std::span(reinterpret_cast<const uint8_t*>(&s.font), sizeof s.font));
}

// Reads in the writer's order, taking the clip rectangle only when its flag says one follows. It
// then refuses values no drawing call could use, so a player can take the state as it stands.
bool ReadState(IpcReader& r, DrawState& s) {
    bool hasClip = false;
    bool ok = r.U32(s.textColor) && r.U32(s.bkColor) && ReadI32(r, s.bkMode) && r.U32(s.textAlign) &&
              ReadI32(r, s.stretchMode) && ReadLong(r, s.viewportOrg.x) && ReadLong(r, s.viewportOrg.y) &&
              ReadLong(r, s.currentPos.x) && ReadLong(r, s.currentPos.y) && r.Bool(hasClip);
    if (!ok) return false;
    if (hasClip) {
        RECT clip{};
        if (!ReadRect(r, clip)) return false;
        s.clip = clip;
    }
    std::vector<uint8_t> font;
    ok = r.U32(s.brushStyle) && r.U32(s.brushColor) && ReadI32(r, s.penStyle) && ReadI32(r, s.penWidth) &&
         r.U32(s.penColor) && r.Blob(font);
    if (!ok || font.size() != sizeof s.font) return false;
    std::memcpy(&s.font, font.data(), sizeof s.font);
    // Values the drawing calls would refuse, or could not draw in reason.
    if (s.bkMode != TRANSPARENT && s.bkMode != OPAQUE) return false;
    if (s.stretchMode < BLACKONWHITE || s.stretchMode > HALFTONE) return false;
    if (!InSpace(s.viewportOrg) || !InSpace(s.currentPos) || (s.clip && !InSpace(*s.clip))) return false;
    if (s.penWidth < 0 || s.penWidth > kMaxPenWidth) return false;
    // Widened to int64 so that abs of the most negative LONG is defined. Example: an lfHeight of
    // -5000 is refused, -4096 passes.
    if (std::abs(int64_t(s.font.lfHeight)) > kMaxFontExtent || std::abs(int64_t(s.font.lfWidth)) > kMaxFontExtent)
        return false;
    return true;
}

bool CarriesPixels(DrawOp op) { return op == DrawOp::eSetDIBitsToDevice || op == DrawOp::eStretchDIBits; }

// The pixel fields are written for every op; ops without pixels carry zeros and an empty blob.
void WriteDraw(IpcWriter& w, const DrawCall& c) {
    w.U16(static_cast<uint16_t>(c.op));
    WriteState(w, c.state);
    WriteRect(w, c.rect);
    for (int32_t v : {c.x, c.y, c.width, c.height, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight}) WriteI32(w, v);
    w.U32(c.rop);
    w.U32(c.format);
    w.U32(c.color);
    w.U32(c.brushStyle);
    w.U32(c.brushColor);
    w.String(c.text);
    WriteI32(w, c.pixels.width);
    WriteI32(w, c.pixels.height);
    w.Bool(c.pixels.topDown);
    w.U32(c.pixels.firstScan);
    w.U32(c.pixels.scanCount);
    w.Blob(c.pixels.rows);
}

bool ReadDraw(IpcReader& r, DrawCall& c) {
    uint16_t op = 0;
    // Accepts only op values from eFillRect through eStretchDIBits, taking every value between
    // them as an op.
    if (!r.U16(op) || op < uint16_t(DrawOp::eFillRect) || op > uint16_t(DrawOp::eStretchDIBits)) return false;
    c.op = static_cast<DrawOp>(op);
    if (!ReadState(r, c.state) || !ReadRect(r, c.rect)) return false;
    for (int32_t* v : {&c.x, &c.y, &c.width, &c.height, &c.xSrc, &c.ySrc, &c.srcWidth, &c.srcHeight}) {
        if (!ReadI32(r, *v)) return false;
    }
    DrawPixels& p = c.pixels;
    bool ok = r.U32(c.rop) && r.U32(c.format) && r.U32(c.color) && r.U32(c.brushStyle) && r.U32(c.brushColor) &&
              r.String(c.text) && ReadI32(r, p.width) && ReadI32(r, p.height) && r.Bool(p.topDown) &&
              r.U32(p.firstScan) && r.U32(p.scanCount) && r.Blob(p.rows);
    if (!ok || c.text.size() > SpoolFile::kMaxTextChars || !InSpace(c.rect)) return false;
    for (int32_t v : {c.x, c.y, c.width, c.height, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight}) {
        if (!InSpace(v)) return false;
    }
    // An op without pixels must carry empty pixel fields, so no stray bitmap rides along.
    if (!CarriesPixels(c.op)) return p.width == 0 && p.height == 0 && p.scanCount == 0 && p.rows.empty();
    if (p.width < 1 || p.width > Dib::kMaxDimension || p.height < 1 || p.height > Dib::kMaxDimension) return false;
    // Written as a subtraction so the check cannot overflow. Example: height 100 and firstScan 90
    // allow a scanCount of at most 10.
    if (p.firstScan >= uint32_t(p.height) || p.scanCount > uint32_t(p.height) - p.firstScan) return false;
    // A stretch reads the whole bitmap.
    if (c.op == DrawOp::eStretchDIBits && (p.firstScan != 0 || p.scanCount != uint32_t(p.height))) return false;
    // The blob must hold exactly scanCount rows of p.RowBytes() bytes, so the player never reads
    // past it.
    return p.rows.size() == p.RowBytes() * p.scanCount;
}

// The blob must parse as a DEVMODE, but the record keeps the raw bytes, not the parsed form.
bool ReadDevmodeBlob(IpcReader& r, std::vector<uint8_t>& devMode) {
    return r.Blob(devMode) && ParseDevmode(devMode).has_value();
}

}  // namespace

// The header is the magic bytes, then the version as a U32.
std::vector<uint8_t> SpoolFileHeader() {
    std::vector<uint8_t> out(SpoolFile::kMagic, SpoolFile::kMagic + sizeof SpoolFile::kMagic);
    IpcWriter w;
    w.U32(SpoolFile::kVersion);
    out.insert(out.end(), w.bytes().begin(), w.bytes().end());
    return out;
}

// Each record is framed as a U16 type, a U16 reserved zero and a U32 payload length, followed by
// the payload. Records with no payload have length 0.
std::vector<uint8_t> EncodeSpoolRecord(const SpoolRecord& record) {
    IpcWriter payload;
    switch (record.type) {
    case SpoolRecordType::eDocument:
        payload.String(record.docName);
        payload.Blob(record.devMode);
        break;
    case SpoolRecordType::eDevMode: payload.Blob(record.devMode); break;
    case SpoolRecordType::eDraw: WriteDraw(payload, record.draw); break;
    case SpoolRecordType::eStartPage:
    case SpoolRecordType::eEndPage:
    case SpoolRecordType::eEndDoc: break;
    }
    IpcWriter out;
    out.U16(static_cast<uint16_t>(record.type));
    out.U16(0);
    out.U32(static_cast<uint32_t>(payload.bytes().size()));
    std::vector<uint8_t> bytes = out.Take();
    bytes.insert(bytes.end(), payload.bytes().begin(), payload.bytes().end());
    return bytes;
}

// The failure is sticky: every later Next answers eMalformed.
SpoolReader::Result SpoolReader::Fail() {
    m_stage = Stage::eBad;
    return Result::eMalformed;
}

// Checks the header once on the first call. Each record type is then allowed only in its stage:
// the document first, eDevMode only between pages, eDraw only inside a page, and nothing after
// eEndDoc but the end of the data.
SpoolReader::Result SpoolReader::Next(SpoolRecord& record) {
    if (m_stage == Stage::eBad) return Result::eMalformed;
    if (m_stage == Stage::eHeader) {
        if (m_data.size() < SpoolFile::kHeaderSize ||
            std::memcmp(m_data.data(), SpoolFile::kMagic, sizeof SpoolFile::kMagic) != 0)
            return Fail();
        IpcReader version(m_data.subspan(sizeof SpoolFile::kMagic, 4));
        uint32_t v = 0;
        if (!version.U32(v) || v != SpoolFile::kVersion) return Fail();
        m_at = SpoolFile::kHeaderSize;
        m_stage = Stage::eDocument;
    }
    // Bytes left after eEndDoc make the whole file malformed.
    if (m_stage == Stage::eDone) return m_at == m_data.size() ? Result::eEnd : Fail();
    // m_at only ever advances by checked lengths and never passes the data size, so this
    // subtraction cannot wrap.
    if (m_data.size() - m_at < SpoolFile::kRecordHeaderSize) return Fail();
    IpcReader head(m_data.subspan(m_at, SpoolFile::kRecordHeaderSize));
    uint16_t type = 0;
    uint16_t reserved = 0;
    uint32_t length = 0;
    if (!head.U16(type) || !head.U16(reserved) || !head.U32(length) || reserved != 0) return Fail();
    // The length is checked against the bytes left, by subtraction, so a huge length cannot
    // overflow the sum.
    if (length > SpoolFile::kMaxRecordBytes || length > m_data.size() - m_at - SpoolFile::kRecordHeaderSize)
        return Fail();
    IpcReader r(m_data.subspan(m_at + SpoolFile::kRecordHeaderSize, length));
    // Cleared so that fields from the previous record do not linger in this one.
    record = SpoolRecord{};
    // The raw type is cast before it is checked. Values outside the enum land in the default case
    // and fail.
    record.type = static_cast<SpoolRecordType>(type);
    bool ok = false;
    Stage next = m_stage;
    switch (record.type) {
    case SpoolRecordType::eDocument:
        ok = m_stage == Stage::eDocument && r.String(record.docName) &&
             record.docName.size() <= SpoolFile::kMaxTextChars && ReadDevmodeBlob(r, record.devMode);
        next = Stage::eBetweenPages;
        break;
    case SpoolRecordType::eDevMode:
        ok = m_stage == Stage::eBetweenPages && ReadDevmodeBlob(r, record.devMode);
        break;
    case SpoolRecordType::eStartPage:
        ok = m_stage == Stage::eBetweenPages;
        next = Stage::eInPage;
        // The counter restarts for each page. The pre-increment makes the draw past
        // kMaxDrawCallsPerPage fail.
        m_callsInPage = 0;
        break;
    case SpoolRecordType::eDraw:
        ok = m_stage == Stage::eInPage && ++m_callsInPage <= SpoolFile::kMaxDrawCallsPerPage &&
             ReadDraw(r, record.draw);
        break;
    case SpoolRecordType::eEndPage:
        ok = m_stage == Stage::eInPage;
        next = Stage::eBetweenPages;
        break;
    case SpoolRecordType::eEndDoc:
        ok = m_stage == Stage::eBetweenPages;
        next = Stage::eDone;
        break;
    default:
        ok = false;
    }
    // A record passes only when its payload is accepted and the payload reader's Finish succeeds.
    if (!ok || !r.Finish()) return Fail();
    // The position and stage move on only for an accepted record.
    m_at += SpoolFile::kRecordHeaderSize + length;
    m_stage = next;
    return Result::eRecord;
}

// Builds the document by replaying the reader's records. Each page gets the DEVMODE in force when
// it started, and a flag saying an eDevMode record changed it since the page before. Any malformed
// record discards the whole document.
std::optional<SpoolDocument> ReadSpoolDocument(std::span<const uint8_t> data) {
    SpoolReader reader(data);
    SpoolDocument doc;
    std::vector<uint8_t> current;
    bool reset = false;
    SpoolRecord record;
    for (;;) {
        switch (reader.Next(record)) {
        case SpoolReader::Result::eMalformed: return std::nullopt;
        case SpoolReader::Result::eEnd: return doc;
        case SpoolReader::Result::eRecord: break;
        }
        switch (record.type) {
        case SpoolRecordType::eDocument:
            doc.docName = std::move(record.docName);
            // Copied before being moved into `current`, so the document keeps its first DEVMODE.
            doc.devMode = record.devMode;
            current = std::move(record.devMode);
            break;
        case SpoolRecordType::eDevMode:
            current = std::move(record.devMode);
            reset = true;
            break;
        case SpoolRecordType::eStartPage:
            // The flag is cleared once a page has taken it, so only the first page after an
            // eDevMode is marked.
            doc.pages.push_back(SpoolPage{current, reset, {}});
            reset = false;
            break;
        // A page always exists here, because the reader yields eDraw only after eStartPage.
        case SpoolRecordType::eDraw: doc.pages.back().calls.push_back(std::move(record.draw)); break;
        case SpoolRecordType::eEndPage:
        case SpoolRecordType::eEndDoc: break;
        }
    }
}
