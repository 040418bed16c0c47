// Unpacking of received datasets. Each unpacker takes the bytes still unread
// and returns how many it consumed, or a negative result: -1 for a missing
// argument, no bytes, a fixed field past the end or no memory;
// kPtpErrShortDataset when a string or array count runs past the end. Every
// read is checked against the bytes received, so a count a camera sends can
// never make a read or write leave the received data or an allocation.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <vector>

#include "Windows/ptp/src/ptpOperations.h"

// 'unpackString()' - a PTP string: count byte n, then n UCS-2 characters
// counting the camera's terminating NUL. n = 0 gives nullopt; otherwise the
// text is the characters before the first NUL, so a string the camera did
// not terminate ends with its n-th character.
int64_t unpackString(std::span<const uint8_t> source, PTPString* out);

// 'unpackDateTime()' - a string "YYYYMMDDThhmmss[.s][zone]" as local
// calendar time (daylight-saving flag 0). A string of fewer than 7
// characters leaves *out as it was; so does one mktime cannot place.
int64_t unpackDateTime(std::span<const uint8_t> source, time_t* out);

// 'unpackArray()' - a 32-bit count n, then n elements of sizeof(T) bytes
// (T is uint16_t or uint32_t). On success items holds n elements.
template <class T>
int64_t unpackArray(std::span<const uint8_t> source, std::vector<T>* items, uint32_t* count);
extern template int64_t unpackArray<uint16_t>(std::span<const uint8_t>, std::vector<uint16_t>*, uint32_t*);
extern template int64_t unpackArray<uint32_t>(std::span<const uint8_t>, std::vector<uint32_t>*, uint32_t*);

// 'unpackObjectInfo()' - the fixed part, then Filename, CaptureDate,
// ModificationDate and Keywords. Returns the dataset length; on failure the
// record holds no string.
int64_t unpackObjectInfo(std::span<const uint8_t> data, PTPObjectInfo* record);

// 'freeObjectInfoStrings()' - releases Filename and Keywords.
void freeObjectInfoStrings(PTPObjectInfo* record);
