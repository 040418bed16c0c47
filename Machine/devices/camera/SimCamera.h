// A simulated PTP camera on a USB still-image interface: a responder that
// follows ISO 15740 for the operations its hosts use (GetDeviceInfo,
// OpenSession, CloseSession, GetStorageIDs, GetStorageInfo,
// GetObjectHandles, GetObjectInfo, GetObject, GetThumb, DeleteObject), keeps
// session and transaction ids as the standard says, and answers through
// bulk pipes that move whole packets of its packet size, ending each
// container that fills its last packet with a zero-length packet.
//
// It is a DeviceEndpoint: plugged in at a device interface path, the host
// reaches it with CreateFileW / ReadFile / WriteFile. The control side
// (tests, the machine tool) adds storages and objects, injects faults and
// reads what the host did.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/camera/CameraFault.h"
#include "Machine/devices/camera/CameraStore.h"
#include "Platform/devices/DeviceEndpoint.h"

namespace Camera {

struct SimCameraConfig {
    // wMaxPacketSize of the bulk endpoints: 64 at full speed, 512 at high
    // speed, 1024 at SuperSpeed.
    uint32_t packetSize = 512;
    // What its DeviceInfo says.
    uint32_t vendorExtensionId = 0;
    uint16_t vendorExtensionVersion = 0;
    std::u16string vendorExtensionDesc;
    uint16_t functionalMode = 0;
    std::vector<uint16_t> operations = {kGetDeviceInfo,    kOpenSession,   kCloseSession, kGetStorageIDs,
                                        kGetStorageInfo,   kGetObjectHandles, kGetObjectInfo, kGetObject,
                                        kGetThumb,         kDeleteObject};
    std::vector<uint16_t> events;
    std::vector<uint16_t> deviceProperties;
    std::vector<uint16_t> captureFormats;
    std::vector<uint16_t> imageFormats = {kFormatAssociation, kFormatExifJpeg, kFormatJfif, kFormatTiff,
                                          kFormatPng,         kFormatBmp,      kFormatGif};
    std::u16string manufacturer = u"Varnel";
    std::u16string model = u"Simulated Camera";
    std::u16string deviceVersion = u"1.0";
    std::u16string serialNumber = u"SIM0001";
    // Refuse a transaction id that skips ahead, not only one that goes back.
    bool strictTransactionIds = false;

    // Behaviours the standard allows and cameras show, each switchable.
    // GetObjectHandles with format 0xFFFFFFFF (every image format) is
    // answered Specification_By_Format_Unsupported.
    bool refuseAllImagesFormat = false;
    // Every response carries transaction id 0, whatever the command's.
    bool responseTransactionIdZero = false;
    // The session ends when the host's handle closes (a camera following
    // the standard keeps it until CloseSession or power-off).
    bool sessionEndsWithHandle = false;
    // For this long (the machine's clock) after it is plugged in, another
    // program holds the camera: an open for writing is refused as a sharing
    // violation, as while a driver's own software takes it first.
    uint32_t busyForMs = 0;
};

// One command as the camera received it.
struct ReceivedCommand {
    uint16_t code = 0;
    uint32_t transactionId = 0;
    std::vector<uint32_t> parameters;
    uint16_t response = 0;  // what the camera answered (before faults)
};

class SimCamera final : public DeviceEndpoint, public std::enable_shared_from_this<SimCamera> {
public:
    // Cameras live in shared ownership: the device table holds them while plugged.
    static std::shared_ptr<SimCamera> Create(SimCameraConfig config = {});
    explicit SimCamera(SimCameraConfig config);
    ~SimCamera() override;

    // Plugged in at `path`: registered in the process's device table.
    void Plug(std::u16string path);
    // Gone: unregistered, and every transfer of a handle still open fails.
    void Unplug();
    bool Plugged() const { return !m_unplugged.load(); }

    // The camera's contents (take effect at once).
    void AddStorage(const StorageConfig& config);
    void AddEmptySlot(uint32_t storageId);
    uint32_t AddObject(uint32_t storageId, std::u16string name, std::vector<uint8_t> bytes, uint32_t parent = 0,
                       uint16_t format = 0, std::optional<std::vector<uint8_t>> thumbnail = std::nullopt);
    uint32_t AddFolder(uint32_t storageId, std::u16string name, uint32_t parent = 0);
    bool HasObject(uint32_t handle) const;
    size_t ObjectCount() const;

    // Faults apply in the order injected, each to the transactions it matches.
    void InjectFault(CameraFault fault);
    void ClearFaults();
    // Faults injected and not yet used up.
    size_t FaultsPending() const;

    // Bytes the host reads next from the bulk IN pipe, as one transfer,
    // bypassing the responder (raw pipe tests and comparisons).
    void QueueRawTransfer(std::vector<uint8_t> bytes);
    void QueueRawTransfer(Bytes bytes);

    // What the host did.
    std::vector<ReceivedCommand> Commands() const;
    size_t CountCommands(uint16_t code) const;
    // Breaches of the protocol by the host: a command before the previous
    // transaction was read to its end, a transaction id out of order, a
    // malformed container.
    std::vector<std::string> Violations() const;
    uint32_t SessionId() const;
    size_t BulkInReads() const;

    // DeviceEndpoint
    DWORD Open(DWORD access) override;
    void Close(DWORD access) override;
    DWORD BulkOut(const uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& put) override;
    DWORD BulkIn(uint8_t* data, DWORD size, DWORD timeoutMs, DWORD& got) override;
    DWORD MaxPacketSize() const override { return m_config.packetSize; }

private:
    // One container on its way to the host: a header part and a body part
    // (shared with the object's bytes, not copied), and what happens on the way.
    struct Transfer {
        std::vector<uint8_t> head;
        Bytes body;
        size_t bodyLength = 0;
        size_t sent = 0;
        bool zeroLengthPacket = false;  // ends with one (its length fills its last packet)
        size_t zlpAt = SIZE_MAX;        // a zero-length packet inside it
        size_t stallAt = SIZE_MAX;
        size_t unplugAt = SIZE_MAX;
        size_t hangAt = SIZE_MAX;
        size_t Total() const { return head.size() + bodyLength; }
        void Copy(uint8_t* to, size_t from, size_t n) const;
    };

    struct Reply {
        uint16_t code = 0;
        std::vector<uint32_t> parameters;
        bool hasData = false;
        Bytes data;
    };

    void HandleContainer(const std::vector<uint8_t>& container);
    Reply Respond(uint16_t code, uint32_t transactionId, const std::vector<uint32_t>& params);
    bool TakeFault(uint16_t operation, bool hasData, CameraFault& fault);
    void Queue(Transfer transfer);
    size_t AlignDown(size_t offset) const;
    DWORD WaitOutTimeout(std::unique_lock<std::mutex>& lock, DWORD timeoutMs);
    void GoneLocked();

    SimCameraConfig m_config;
    mutable std::mutex m_mutex;
    CameraStore m_store;
    std::deque<CameraFault> m_faults;
    std::deque<Transfer> m_in;      // the bulk IN pipe, container by container
    std::vector<uint8_t> m_out;     // bulk OUT bytes not yet a whole container
    bool m_open = false;
    uint32_t m_session = 0;
    uint32_t m_lastTransaction = 0;
    std::vector<ReceivedCommand> m_commands;
    std::vector<std::string> m_violations;
    size_t m_reads = 0;
    std::u16string m_path;
    uint64_t m_pluggedAtMs = 0;
    std::atomic<bool> m_unplugged{false};
};

}  // namespace Camera
