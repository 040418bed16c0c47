// Dataset unpackers over checked readers.
#include "Windows/ptp/src/ptpPack.h"

#include <new>
#include <string>

#include "Windows/ptp/src/ptpReader.h"
#include "Windows/ptp/src/ptpWire.h"

namespace {

// Decimal reading of characters [from, from + n) of `text`; characters past
// its end, and any that are not digits, read as 0.
int ReadDecimal(const std::string& text, size_t from, size_t n) {
    int value = 0;
    // The loop runs n times whatever the text's length, so ReadDecimal("2004", 4, 2) reads two
    // padding zeros and gives 0.
    for (size_t i = from; i < from + n; ++i) {
        const char c = i < text.size() ? text[i] : '0';
        value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    return value;
}

// Takes one fixed field of the ObjectInfo dataset.
template <class T>
bool Take(std::span<const uint8_t> data, size_t at, T& field) {
    // The width of T picks the reader: a 16-bit field reads two bytes at the offset, any other
    // width reads four; a failed read leaves the field unwritten and returns false.
    if constexpr (sizeof(T) == 2) {
        const auto v = ReadLe16(data, at);
        if (!v) return false;
        field = *v;
    } else {
        const auto v = ReadLe32(data, at);
        if (!v) return false;
        field = *v;
    }
    return true;
}

}  // namespace

int64_t unpackString(std::span<const uint8_t> source, PTPString* out) {
    if (!out || source.empty()) return kPtpErrArgument;
    // The count byte includes the camera's terminating NUL, so n = 3 needs 1 + 2 * 3 = 7 bytes,
    // and the largest count, 255, needs 511.
    const size_t n = source[0];
    const size_t needed = 1 + 2 * n;
    // Checked before anything is written, so a short string leaves *out as it was.
    if (source.size() < needed) return kPtpErrShortDataset;
    if (n == 0) {
        out->reset();
        return 1;
    }
    std::u16string text;
    try {
        text.reserve(n);
    } catch (const std::bad_alloc&) {
        return kPtpErrArgument;
    }
    for (size_t i = 0; i < n; ++i) {
        // Offset 1 + 2 * i plus its two bytes lies within the needed bytes checked above, so the
        // read result is dereferenced without a test.
        const char16_t c = static_cast<char16_t>(*ReadLe16(source, 1 + 2 * i));
        if (c == 0) break;
        text.push_back(c);
    }
    *out = std::move(text);
    // All n characters are consumed even when a NUL ends the text early, so the next field starts
    // after them.
    return static_cast<int64_t>(needed);
}

int64_t unpackDateTime(std::span<const uint8_t> source, time_t* out) {
    if (!out) return kPtpErrArgument;
    PTPString text;
    const int64_t consumed = unpackString(source, &text);
    if (consumed < 0) return consumed;
    // A count under 7, or a count of 0, keeps *out but still reports the bytes consumed, so the
    // caller moves on to the next field; source is non-empty here because unpackString succeeded.
    if (source[0] < 7 || !text) return consumed;

    // Narrowed to the low byte of each character, up to the first whose low
    // byte is 0 and at most 23 of them.
    std::string narrow;
    for (const char16_t c : *text) {
        const char low = static_cast<char>(c & 0xFF);
        if (low == 0 || narrow.size() == 23) break;
        narrow.push_back(low);
    }
    std::tm broken{};
    // Fixed columns: for "20040910T072749" the year 2004 gives 104, month 09 gives 8, then day 10;
    // column 8 (the T) is skipped, then hour 07, minute 27 and second 49. A text of "20040910"
    // reads the time as 00:00:00.
    broken.tm_year = ReadDecimal(narrow, 0, 4) - 1900;
    broken.tm_mon = ReadDecimal(narrow, 4, 2) - 1;
    broken.tm_mday = ReadDecimal(narrow, 6, 2);
    broken.tm_hour = ReadDecimal(narrow, 9, 2);
    broken.tm_min = ReadDecimal(narrow, 11, 2);
    broken.tm_sec = ReadDecimal(narrow, 13, 2);
    // Flag 0 for every date, summer ones included, so the same fields give the same time_t in a
    // given zone.
    broken.tm_isdst = 0;
    const time_t when = std::mktime(&broken);
    // mktime's -1 is "cannot represent", not a date: the record keeps its
    // "no usable date".
    if (when != static_cast<time_t>(-1)) *out = when;
    return consumed;
}

template <class T>
int64_t unpackArray(std::span<const uint8_t> source, std::vector<T>* items, uint32_t* count) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    if (!items || !count || source.empty()) return kPtpErrArgument;
    // A source of under four bytes fails here as a short dataset, not as an argument error.
    const auto n = ReadLe32(source, 0);
    if (!n) return kPtpErrShortDataset;
    // In 64 bits, so a count near 2^32 cannot wrap the size check.
    const uint64_t needed = 4 + uint64_t(*n) * sizeof(T);
    // A count of 3 with uint32_t needs 4 + 12 = 16 bytes; bytes past that are not read.
    if (needed > source.size()) return kPtpErrShortDataset;
    std::vector<T> received;
    try {
        // Filled into a local vector, so a failure leaves *items and *count as they were.
        received.resize(*n);
    } catch (const std::bad_alloc&) {
        return kPtpErrArgument;
    }
    for (uint32_t i = 0; i < *n; ++i) {
        if constexpr (sizeof(T) == 2)
            received[i] = *ReadLe16(source, 4 + 2 * size_t(i));
        else
            received[i] = *ReadLe32(source, 4 + 4 * size_t(i));
    }
    *items = std::move(received);
    *count = *n;
    return static_cast<int64_t>(needed);
}

// Explicit instantiations behind the extern declarations in the header; only these two element
// types are built.
template int64_t unpackArray<uint16_t>(std::span<const uint8_t>, std::vector<uint16_t>*, uint32_t*);
template int64_t unpackArray<uint32_t>(std::span<const uint8_t>, std::vector<uint32_t>*, uint32_t*);

void freeObjectInfoStrings(PTPObjectInfo* record) {
    // A null record is ignored; the dates are plain time_t and need no release.
    if (!record) return;
    record->Filename.reset();
    record->Keywords.reset();
}

int64_t unpackObjectInfo(std::span<const uint8_t> data, PTPObjectInfo* record) {
    if (!record || data.empty()) return kPtpErrArgument;
    namespace W = ObjectInfoWire;
    PTPObjectInfo& r = *record;
    // The && chain stops at the first field that does not fit, so the fields before it stay
    // written and the later ones keep their old values.
    const bool fixed = Take(data, W::kStorageID, r.StorageID) && Take(data, W::kObjectFormat, r.ObjectFormat) &&
                       Take(data, W::kProtectionStatus, r.ProtectionStatus) &&
                       Take(data, W::kObjectCompressedSize, r.ObjectCompressedSize) &&
                       Take(data, W::kThumbFormat, r.ThumbFormat) &&
                       Take(data, W::kThumbCompressedSize, r.ThumbCompressedSize) &&
                       Take(data, W::kThumbPixWidth, r.ThumbPixWidth) &&
                       Take(data, W::kThumbPixHeight, r.ThumbPixHeight) &&
                       Take(data, W::kImagePixWidth, r.ImagePixWidth) &&
                       Take(data, W::kImagePixHeight, r.ImagePixHeight) &&
                       Take(data, W::kImageBitDepth, r.ImageBitDepth) &&
                       Take(data, W::kParentObject, r.ParentObject) &&
                       Take(data, W::kAssociationType, r.AssociationType) &&
                       Take(data, W::kAssociationDesc, r.AssociationDesc) &&
                       Take(data, W::kSequenceNumber, r.SequenceNumber);
    if (!fixed) {
        // Clears any strings a previous call left, so a failure means the record holds no string.
        freeObjectInfoStrings(record);
        return kPtpErrArgument;
    }

    // The strings, each from the bytes still unread.
    size_t at = W::kFixedSize;
    // Each call gets the bytes after the previous field, and its result advances at. An empty
    // remainder fails with kPtpErrArgument; a count past the end fails with kPtpErrShortDataset.
    int64_t rc = unpackString(data.subspan(at), &r.Filename);
    if (rc >= 0) {
        at += static_cast<size_t>(rc);
        rc = unpackDateTime(data.subspan(at), &r.CaptureDate);
    }
    if (rc >= 0) {
        at += static_cast<size_t>(rc);
        rc = unpackDateTime(data.subspan(at), &r.ModificationDate);
    }
    if (rc >= 0) {
        at += static_cast<size_t>(rc);
        rc = unpackString(data.subspan(at), &r.Keywords);
    }
    // Filename may already be set when a later field fails; it is reset here together with
    // Keywords.
    if (rc < 0) {
        freeObjectInfoStrings(record);
        return rc;
    }
    // The whole input length is returned, not at, so any bytes after Keywords count as consumed.
    return static_cast<int64_t>(data.size());
}
