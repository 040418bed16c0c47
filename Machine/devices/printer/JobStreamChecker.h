// The simulated printer's reader of the job stream: it takes the bytes as
// they arrive, checks every 12-byte record (page header, plane header with
// the plane's size, end-of-document block), fingerprints each plane, and
// stops at the first byte that breaks the format.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Printer {

// One page copy as the printer received it.
struct ReceivedPage {
    uint8_t sizeMode = 0;
    // FNV-1a fingerprints of the three planes' bytes (0 for a plane not received).
    std::array<uint64_t, 3> planeHash{};
    // Planes received whole: 3 for a full page; fewer for a page a document
    // left unfinished (its last plane completed with padding).
    int planes = 0;
    int document = 0;  // documents ended before it (by an end-of-document block)
    bool complete() const { return planes == 3; }
    bool operator==(const ReceivedPage&) const = default;
};

// The fingerprint the printer gives plane bytes; tests compute the expected one.
uint64_t PlaneFingerprint(std::span<const uint8_t> bytes);

class JobStreamChecker {
public:
    // Consumes bytes until one breaks the format; answers how many were
    // taken. After a rejection nothing more is taken until Reset.
    size_t Feed(std::span<const uint8_t> bytes);
    // The page in progress is dropped (the printer stopped on an error) and
    // the next byte must start a record; a rejection is forgotten.
    void DropPage();
    void Reset();

    bool rejected() const { return m_rejection.has_value(); }
    const std::optional<std::string>& rejection() const { return m_rejection; }
    // A page has begun (its header, or a part of it, was taken) and is not
    // complete yet.
    bool pageInProgress() const { return m_inPage || m_recordFill > 0; }
    // Pages completed or cut short, in the order they ended.
    const std::vector<ReceivedPage>& pages() const { return m_pages; }
    int documentsEnded() const { return m_documents; }
    int pagesDropped() const { return m_dropped; }
    uint64_t bytesTaken() const { return m_taken; }

private:
    // A whole record in m_record: checks it and moves on.
    bool TakeRecord();
    bool Reject(std::string why);
    void EndPage();

    std::array<uint8_t, 12> m_record{};
    size_t m_recordFill = 0;
    bool m_inPage = false;
    int m_nextPlane = 0;         // plane header expected next in the page
    uint32_t m_planeBytes = 0;   // of the page's geometry
    uint32_t m_planeLeft = 0;    // plane data still to come (0: a record is next)
    uint64_t m_hash = 0;
    ReceivedPage m_page;
    std::vector<ReceivedPage> m_pages;
    int m_documents = 0;
    int m_dropped = 0;
    uint64_t m_taken = 0;
    std::optional<std::string> m_rejection;
};

}  // namespace Printer
