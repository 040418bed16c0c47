// The printer's job stream on the wire: per printed copy of a page one page
// header and three plane blocks (cyan, magenta, yellow), each a plane header
// followed by the plane's bytes, and the end-of-document block that the
// language monitor sends after a page a document left unfinished. Every
// record is 12 bytes; multi-byte numbers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace JobStream {

inline constexpr uint8_t kRecordTag = 0x30;
inline constexpr uint8_t kPageHeaderKind = 0x00;
inline constexpr uint8_t kPlaneHeaderKind = 0x01;
inline constexpr uint8_t kEndDocKind = 0x10;
inline constexpr size_t kRecordSize = 12;

// Plane bytes of the two geometries (size modes 0 and 1).
inline constexpr uint32_t kFullPagePlaneBytes = 1248u * 1856u;
inline constexpr uint32_t kSmallPagePlaneBytes = 1100u * 1635u;

// Plane bytes for a size mode, 0 for an unknown one.
constexpr uint32_t PlaneBytesForSizeMode(uint8_t sizeMode) {
    return sizeMode == 0 ? kFullPagePlaneBytes : sizeMode == 1 ? kSmallPagePlaneBytes : 0;
}

// Bytes of one copy of a page: its header and three plane blocks.
constexpr uint64_t CopyBytes(uint32_t planeBytes) { return kRecordSize + 3 * (uint64_t{kRecordSize} + planeBytes); }

static_assert(kFullPagePlaneBytes == 2'316'288 && kSmallPagePlaneBytes == 1'798'500);
static_assert(CopyBytes(kFullPagePlaneBytes) == 6'948'912 && CopyBytes(kSmallPagePlaneBytes) == 5'395'548);

}  // namespace JobStream

// Starts every copy of every page. Byte 3 of a job's first page header fixes
// the geometry of the whole job.
struct PageHeader {
    uint8_t tag = JobStream::kRecordTag;
    uint8_t kind = JobStream::kPageHeaderKind;
    uint8_t reserved0 = 0;
    uint8_t sizeMode = 0;
    uint8_t reserved[8] = {};
};

// Precedes each plane's bytes.
struct PlaneHeader {
    uint8_t tag = JobStream::kRecordTag;
    uint8_t kind = JobStream::kPlaneHeaderKind;
    uint8_t plane = 0;  // 0 cyan, 1 magenta, 2 yellow
    uint8_t reserved0 = 0;
    uint8_t size[4] = {};  // plane bytes, little-endian
    uint8_t reserved[4] = {};

    void SetSize(uint32_t bytes) {
        for (int i = 0; i < 4; ++i) size[i] = static_cast<uint8_t>(bytes >> (8 * i));
    }
    uint32_t Size() const {
        return uint32_t{size[0]} | uint32_t{size[1]} << 8 | uint32_t{size[2]} << 16 | uint32_t{size[3]} << 24;
    }
};

static_assert(sizeof(PageHeader) == JobStream::kRecordSize && alignof(PageHeader) == 1);
static_assert(sizeof(PlaneHeader) == JobStream::kRecordSize && alignof(PlaneHeader) == 1);
static_assert(offsetof(PageHeader, sizeMode) == 3);
static_assert(offsetof(PlaneHeader, plane) == 2 && offsetof(PlaneHeader, size) == 4);

inline constexpr std::array<uint8_t, JobStream::kRecordSize> kEndDocBlock = {
    JobStream::kRecordTag, JobStream::kEndDocKind, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
