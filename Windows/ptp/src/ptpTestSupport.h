// Helpers of the PTP library's tests: unique device paths, a scripted pipe
// that serves reads exactly as queued, and a simulated camera plugged in for
// the duration of a test.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/camera/PtpPacker.h"
#include "Machine/devices/camera/SimCamera.h"
#include "Platform/devices/DeviceEndpoint.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/DeviceTable.h"
#include "Windows/ptp/src/ptpTransport.h"

namespace PtpTest {

constexpr char16_t kStillImageGuid[] = u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// A device interface path no other test of the process uses.
inline std::u16string UniquePath() {
    static std::atomic<unsigned> next{1};
    const std::string n = std::to_string(next++);
    return MakeDeviceInterfacePath(0x1A2B, 0x3C4D, u"6&1f2e3d&0&" + std::u16string(n.begin(), n.end()),
                                   kStillImageGuid);
}

inline uint32_t ByteLength(const std::u16string& path) { return static_cast<uint32_t>(path.size() * 2); }

// Each read takes bytes from the transfer at the front of the queue (as many
// as asked, or as the transfer has left); an empty transfer is a zero-length
// read. Nothing queued is a time-out.
class ScriptedPipe : public DeviceEndpoint {
public:
    struct Entry {
        std::vector<uint8_t> bytes;
        DWORD error = ERROR_SUCCESS;
        size_t taken = 0;
    };

    void Queue(std::vector<uint8_t> bytes) { reads.push_back({std::move(bytes)}); }
    void QueueError(DWORD error) { reads.push_back({{}, error}); }

    DWORD Open(DWORD) override {
        ++opens;
        return ERROR_SUCCESS;
    }
    void Close(DWORD) override { ++closes; }
    DWORD MaxPacketSize() const override { return packetSize; }
    DWORD BulkOut(const uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& put) override {
        writes.emplace_back(data, data + size);
        writeTimeouts.push_back(timeoutMs);
        if (failWriteAt == writes.size()) {
            put = 0;
            return kPipeErrorStalled;
        }
        put = writes.size() > acceptFullWrites ? 0 : size;
        return ERROR_SUCCESS;
    }
    DWORD BulkIn(uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& got) override {
        readSizes.push_back(size);
        readTimeouts.push_back(timeoutMs);
        got = 0;
        if (reads.empty()) return kPipeErrorTimeout;
        Entry& e = reads.front();
        if (e.error != ERROR_SUCCESS) {
            const DWORD error = e.error;
            reads.pop_front();
            return error;
        }
        const size_t n = std::min<size_t>(size, e.bytes.size() - e.taken);
        std::copy_n(e.bytes.begin() + static_cast<std::ptrdiff_t>(e.taken), n, data);
        e.taken += n;
        got = static_cast<DWORD>(n);
        if (e.taken == e.bytes.size()) reads.pop_front();
        return ERROR_SUCCESS;
    }

    std::deque<Entry> reads;
    std::vector<std::vector<uint8_t>> writes;
    std::vector<DWORD> readSizes, readTimeouts, writeTimeouts;
    size_t failWriteAt = 0;                 // 1-based write that fails (0: none)
    size_t acceptFullWrites = SIZE_MAX;     // writes after this many move no bytes
    DWORD packetSize = 512;                 // wMaxPacketSize it reports
    int opens = 0;
    int closes = 0;
};

inline std::vector<uint8_t> Container(uint16_t type, uint16_t code, uint32_t transactionId,
                                      const std::vector<uint8_t>& payload) {
    return Camera::MakeContainer(type, code, transactionId, std::span<const uint8_t>(payload));
}

inline std::vector<uint8_t> Response(uint16_t code, uint32_t transactionId, std::vector<uint32_t> params = {}) {
    return Camera::MakeContainer(Camera::kResponseBlock, code, transactionId, std::span<const uint32_t>(params));
}

// Bytes 0, 1, 2 ... of the given length.
inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 0) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 9));
    return bytes;
}

// A simulated camera plugged in at a fresh path; unplugged again at the end.
struct PluggedCamera {
    explicit PluggedCamera(Camera::SimCameraConfig config = {})
        : camera(Camera::SimCamera::Create(std::move(config))), path(UniquePath()) {
        camera->Plug(path);
    }
    ~PluggedCamera() {
        if (camera->Plugged()) camera->Unplug();
    }
    PluggedCamera(const PluggedCamera&) = delete;
    PluggedCamera& operator=(const PluggedCamera&) = delete;

    std::shared_ptr<Camera::SimCamera> camera;
    std::u16string path;
};

}  // namespace PtpTest
