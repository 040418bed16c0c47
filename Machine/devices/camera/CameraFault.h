// Faults the simulated camera can be told to commit, one transaction at a
// time, so that every failure path of its host can be driven.
#pragma once

#include <cstdint>
#include <vector>

namespace Camera {

enum class FaultKind {
    // The data container announces the whole dataset, but only its first
    // `at` bytes come (0: the header alone); the response then says OK.
    eShortData,
    // No data container: the response alone, with `code` (0: OK).
    eEmptyData,
    // The whole data, then the response `code` (0: General_Error).
    eErrorAfterData,
    // A zero-length packet inside the data container, after `at` bytes
    // (rounded down to a packet boundary, at least one packet in).
    eZeroLengthPacketInData,
    // The data ends on a packet boundary without its zero-length packet.
    eNoZeroLengthPacket,
    // The bulk IN pipe stalls once `at` bytes of the data container are out.
    eStall,
    // The device is unplugged once `at` bytes of the data container are out.
    eUnplug,
    // The device stops answering once `at` bytes of the data container are
    // out: that read waits out its time-out on the clock and fails.
    eHang,
    // The dataset sent is `dataset`, whatever the operation would send.
    eReplaceDataset,
    // The data container's type field is `code` instead of the data type.
    eWrongContainerType,
    // The data container's length field is `at`, whatever is sent.
    eContainerLength,
    // The operation is not carried out; it answers `code` without data.
    eResponseCode,
};

struct CameraFault {
    CameraFault() = default;
    CameraFault(FaultKind k, uint16_t op = 0, uint32_t offset = 0, uint16_t answer = 0,
                std::vector<uint8_t> bytes = {}, int count = 1)
        : kind(k), operation(op), at(offset), code(answer), dataset(std::move(bytes)), times(count) {}

    FaultKind kind = FaultKind::eShortData;
    // The operation it applies to; 0 for the next one that has a data phase
    // (for eResponseCode: the next operation of any kind).
    uint16_t operation = 0;
    uint32_t at = 0;
    uint16_t code = 0;
    std::vector<uint8_t> dataset;
    int times = 1;  // how many matching transactions it applies to
};

}  // namespace Camera
