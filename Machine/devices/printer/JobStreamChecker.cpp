// Record-by-record reading of the job stream.
#include "Machine/devices/printer/JobStreamChecker.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Windows/RenderPlugin/JobStreamWire.h"

namespace Printer {

namespace {

// The 64-bit FNV-1a offset basis and prime. Every plane's hash starts from the basis, so
// PlaneFingerprint of one plane's bytes equals the hash that TakeRecord starts and Feed completes.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// True when every byte from index `from` to the record's end is zero; with `from` 12 the range is
// empty and the answer is true.
bool ZeroFrom(const std::array<uint8_t, 12>& r, size_t from) {
    return std::all_of(r.begin() + static_cast<long>(from), r.end(), [](uint8_t b) { return b == 0; });
}

// Copies through memcpy, so the eight bytes may sit at any alignment within the span.
uint64_t Load8(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// FNV-1a, byte by byte as ever, but with the bytes loaded eight at a time:
// every plane byte of every page is hashed, and one load per byte made the
// printer the slowest part of the print path in the sanitizer builds.
uint64_t HashInto(uint64_t h, std::span<const uint8_t> bytes) {
    // In a little-endian word, shift 8*k picks out byte p[i+k], so the bytes are mixed in the same
    // order as the tail loop mixes them.
    static_assert(std::endian::native == std::endian::little, "the word's low byte is the first byte");
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
    // Written as n - i >= 8 so the bound cannot wrap as i + 8 could. A 6-byte span skips this loop
    // and goes wholly through the tail; a 17-byte one takes two words and one tail byte.
    for (; n - i >= 8; i += 8) {
        const uint64_t word = Load8(p + i);
        for (int k = 0; k < 8; ++k) h = (h ^ ((word >> (8 * k)) & 0xFF)) * kFnvPrime;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
    return h;
}

}  // namespace

uint64_t PlaneFingerprint(std::span<const uint8_t> bytes) { return HashInto(kFnvOffset, bytes); }

// Alternates between two modes. While m_planeLeft is nonzero, bytes are plane data hashed in
// place; otherwise they fill the 12-byte m_record, which is checked only once whole. A record
// split over calls is kept in m_recordFill until the rest arrives.
size_t JobStreamChecker::Feed(std::span<const uint8_t> bytes) {
    size_t at = 0;
    while (at < bytes.size() && !m_rejection) {
        if (m_planeLeft > 0) {
            const size_t n = std::min<size_t>(m_planeLeft, bytes.size() - at);
            m_hash = HashInto(m_hash, bytes.subspan(at, n));
            m_planeLeft -= static_cast<uint32_t>(n);
            at += n;
            m_taken += n;
            // The third plane finished ends the page; m_hash is the plane's running hash and is
            // kept across calls.
            if (m_planeLeft == 0) {
                m_page.planeHash[m_nextPlane] = m_hash;
                m_page.planes = ++m_nextPlane;
                if (m_nextPlane == 3) EndPage();
            }
            continue;
        }
        const size_t n = std::min(m_record.size() - m_recordFill, bytes.size() - at);
        std::memcpy(m_record.data() + m_recordFill, bytes.data() + at, n);
        m_recordFill += n;
        // A partial record is taken and counted; the loop stops because this call's bytes are used
        // up.
        if (m_recordFill < m_record.size()) {
            at += n;
            m_taken += n;
            break;
        }
        // A refused record's bytes from this call are counted neither in the answer nor in
        // m_taken, so when the record arrived in one call the rejection names its first byte.
        if (!TakeRecord()) break;
        at += n;
        m_taken += n;
        m_recordFill = 0;
    }
    return at;
}

bool JobStreamChecker::TakeRecord() {
    const auto& r = m_record;
    // Byte 0 is the tag and byte 1 the kind; what the other ten bytes mean depends on the kind.
    if (r[0] != JobStream::kRecordTag) return Reject("a record does not start with 0x30");
    switch (r[1]) {
    case JobStream::kPageHeaderKind: {
        if (m_inPage) return Reject("a page header inside a page");
        // A page header carries only the size mode, in byte 3; bytes 2 and 4 to 11 must be zero.
        if (r[2] != 0 || !ZeroFrom(r, 4)) return Reject("a page header with bytes that must be 0 set");
        const uint32_t planeBytes = JobStream::PlaneBytesForSizeMode(r[3]);
        if (planeBytes == 0) return Reject("a page header with an unknown size mode");
        m_inPage = true;
        // The page records how many documents had ended before it, which groups pages by document.
        m_page = ReceivedPage{};
        m_page.sizeMode = r[3];
        m_page.document = m_documents;
        m_planeBytes = planeBytes;
        m_nextPlane = 0;
        return true;
    }
    case JobStream::kPlaneHeaderKind: {
        if (!m_inPage) return Reject("a plane header outside a page");
        // Byte 2 is the plane's index and must be the next one: 0, then 1, then 2.
        if (r[2] != m_nextPlane) return Reject("a plane header out of order");
        if (r[3] != 0 || !ZeroFrom(r, 8)) return Reject("a plane header with bytes that must be 0 set");
        // Bytes 4 to 7 hold the size little-endian: 0x10 0x00 0x01 0x00 gives 0x00010010, which is
        // 65552.
        const uint32_t size = uint32_t{r[4]} | uint32_t{r[5]} << 8 | uint32_t{r[6]} << 16 | uint32_t{r[7]} << 24;
        if (size != m_planeBytes) return Reject("a plane size that is not the page's");
        // From here Feed treats the next `size` bytes as plane data, hashed from a fresh basis.
        m_planeLeft = size;
        m_hash = kFnvOffset;
        return true;
    }
    case JobStream::kEndDocKind: {
        // The end block may also come between pages; then no page is added.
        if (!ZeroFrom(r, 2)) return Reject("an end-of-document block with bytes that must be 0 set");
        // A page cut short ends here; its last plane was completed with padding.
        if (m_inPage) EndPage();
        ++m_documents;
        return true;
    }
    default: return Reject("a record of an unknown kind");
    }
}

// The page is copied into m_pages; its planes count tells a complete page from a cut-short one.
void JobStreamChecker::EndPage() {
    m_pages.push_back(m_page);
    m_inPage = false;
    m_nextPlane = 0;
}

// Always answers false, so callers return Reject(...) straight from TakeRecord. The offset is
// m_taken, counted over the whole stream, DropPage calls included.
bool JobStreamChecker::Reject(std::string why) {
    m_rejection = "at byte " + std::to_string(m_taken) + ": " + std::move(why);
    return false;
}

// Only a page whose header was taken counts as dropped. Clearing the partial record and the
// rejection lets the next Feed start at a record boundary; m_pages, m_documents and m_taken stay.
void JobStreamChecker::DropPage() {
    if (m_inPage) ++m_dropped;
    m_inPage = false;
    m_nextPlane = 0;
    m_planeLeft = 0;
    m_recordFill = 0;
    m_rejection.reset();
}

// Assigning a fresh object clears everything, the counters and received pages included.
void JobStreamChecker::Reset() { *this = JobStreamChecker(); }

}  // namespace Printer
