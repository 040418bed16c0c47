// The spooled form of a document printed through a printer DC: the
// document's name and DEVMODE, then page by page the drawing calls that made
// it, and the DEVMODE changes between pages. The application's printer DC
// writes it into the spooler job; the spooler's print processor reads it back
// and plays it into the printer driver. It comes from another process, so
// the reader checks every record and refuses a file whose records do not
// follow the order below.
//
// Layout: the 8-byte magic "QRNPAGES", a 32-bit version (1), then records,
// each a 16-bit type, 16 zero bits, a 32-bit payload length and the payload
// (little-endian integers, UTF-16 texts and byte blobs behind 32-bit
// counts). Order: one Document record; any number of pages, each StartPage,
// Draw records, EndPage; DevMode records between pages; one EndDoc last.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/gdi/DcRecorder.h"
#include "Platform/print/DevmodeBytes.h"

namespace SpoolFile {

inline constexpr char kMagic[8] = {'Q', 'R', 'N', 'P', 'A', 'G', 'E', 'S'};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kHeaderSize = 12;
inline constexpr size_t kRecordHeaderSize = 8;
// The spooler job's data type for documents in this form.
inline constexpr char16_t kDatatype[] = u"QRN PAGES";

// Limits the reader enforces.
inline constexpr size_t kMaxTextChars = 64 * 1024;
inline constexpr size_t kMaxRecordBytes = 256u << 20;
inline constexpr size_t kMaxDrawCallsPerPage = 1u << 20;

}  // namespace SpoolFile

enum class SpoolRecordType : uint16_t {
    eDocument = 1,
    eDevMode = 2,
    eStartPage = 3,
    eEndPage = 4,
    eEndDoc = 5,
    eDraw = 6,
};

struct SpoolRecord {
    SpoolRecordType type = SpoolRecordType::eEndDoc;
    std::u16string docName;      // eDocument
    std::vector<uint8_t> devMode;  // eDocument, eDevMode: checked DEVMODE bytes
    DrawCall draw;               // eDraw
};

// The bytes of each part, to be written in the order above.
std::vector<uint8_t> SpoolFileHeader();
std::vector<uint8_t> EncodeSpoolRecord(const SpoolRecord& record);

// Reads the records one by one, checking each and the order they come in.
class SpoolReader {
public:
    explicit SpoolReader(std::span<const uint8_t> data) : m_data(data) {}

    enum class Result { eRecord, eEnd, eMalformed };
    // eRecord with the next record; eEnd after the EndDoc record at the end
    // of the data; eMalformed (and from then on always) for a bad header, a
    // record that does not decode, one out of order, or data that stops
    // before EndDoc or goes on after it.
    Result Next(SpoolRecord& record);
    // Where the reader stands, in bytes from the start.
    size_t Offset() const { return m_at; }

private:
    enum class Stage { eHeader, eDocument, eBetweenPages, eInPage, eDone, eBad };
    Result Fail();

    std::span<const uint8_t> m_data;
    size_t m_at = 0;
    Stage m_stage = Stage::eHeader;
    size_t m_callsInPage = 0;
};

// A whole spooled document, read and checked.
struct SpoolPage {
    std::vector<uint8_t> devMode;  // the DEVMODE in force for the page
    bool reset = false;            // new settings came since the page before
    std::vector<DrawCall> calls;
};
struct SpoolDocument {
    std::u16string docName;
    std::vector<uint8_t> devMode;  // the document's first DEVMODE
    std::vector<SpoolPage> pages;
};
// nullopt for data that the reader finds malformed.
std::optional<SpoolDocument> ReadSpoolDocument(std::span<const uint8_t> data);
