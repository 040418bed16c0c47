// The device service's protocol: the USB devices it serves (by device
// interface path), their pipes, and the controls of its simulated printer
// and camera.
// Both ends include this file; payloads use the checked codec of
// Platform/ipc and every Decode reads the whole payload.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/ipc/IpcCodec.h"

// Where the service listens: <MachineRoot()>/run/devices.sock.
constexpr const char* kDeviceServiceName = "devices";

enum class DeviceMessage : uint16_t {
    eListDevices = 1,
    eOpen = 2,
    eClose = 3,
    eBulkOut = 4,
    eBulkIn = 5,
    eControl = 6,
    // The device tree of the devices plugged in now.
    eDeviceTree = 7,
    // Controls of a simulated printer.
    ePrinterControl = 20,
    ePrinterShow = 21,
    // Controls of a simulated camera.
    eCameraControl = 30,
    eCameraShow = 31,
};

struct DeviceTreeReply {
    std::vector<DeviceNodeRecord> nodes;
};

// One transfer or control reply at most this large.
constexpr size_t kMaxTransferBytes = 4u << 20;

struct DeviceListReply {
    std::vector<std::u16string> paths;
};
struct OpenDeviceRequest {
    std::u16string path;
    DWORD access = 0;
};
struct OpenDeviceReply {
    DWORD error = 0;
    uint64_t handle = 0;
};
struct DeviceHandleRequest {
    uint64_t handle = 0;
};
struct BulkOutRequest {
    uint64_t handle = 0;
    DWORD timeoutMs = 0;
    std::vector<uint8_t> data;
};
struct BulkInRequest {
    uint64_t handle = 0;
    DWORD timeoutMs = 0;
    DWORD size = 0;
};
struct ControlRequest {
    uint64_t handle = 0;
    DWORD code = 0;
    std::vector<uint8_t> in;
    DWORD outSize = 0;
};
// BulkOut: `count` accepted. BulkIn and Control: `data` received.
struct TransferReply {
    DWORD error = 0;
    DWORD count = 0;
    std::vector<uint8_t> data;
};

enum class PrinterAction : uint32_t {
    ePlug = 1,
    eUnplug = 2,
    eBusy = 3,
    eIdle = 4,
    eError = 5,        // arg: error flags
    eClearError = 6,
    eAux = 7,          // arg: 0 or 1
    ePrintsRemaining = 8,
    eReminderOff = 9,  // arg: 0 or 1
};
struct PrinterControlRequest {
    PrinterAction action = PrinterAction::eIdle;
    uint32_t arg = 0;
};
struct PrinterShowReply {
    DWORD error = 0;
    bool plugged = false;
    std::u16string path;
    std::u16string deviceId;
    uint32_t errorFlags = 0;
    uint32_t pagesComplete = 0;
    uint32_t pagesDropped = 0;
    uint32_t documents = 0;
    uint64_t bytesTaken = 0;
    std::vector<std::u16string> rejections;
    // The ordering phone list the host stored in the printer, and how many
    // times it stored one.
    std::vector<std::u16string> phoneList;
    uint32_t phoneListsStored = 0;
};
struct ErrorOnlyReply {
    DWORD error = 0;
};

// The simulated camera. ePlug: a camera whose card serves the photos of
// `folder` (a Windows path of the machine, C:\..., or an absolute path of the
// host) with bulk packets of `packetSize` bytes (0: 512) and the behaviours
// of `quirks` (kCameraQuirk... flags); eFault: `fault` is committed by the
// camera; eUnplug, eClearFaults: no arguments.
enum class CameraAction : uint32_t {
    ePlug = 1,
    eUnplug = 2,
    eFault = 3,
    eClearFaults = 4,
};
// A Camera::CameraFault as it travels: kind is a Camera::FaultKind.
struct CameraFaultSpec {
    uint32_t kind = 0;
    uint16_t operation = 0;
    uint32_t at = 0;
    uint16_t code = 0;
    std::vector<uint8_t> dataset;
    uint32_t times = 1;
};
// Behaviours the standard allows a camera, switched on at plug-in.
constexpr uint32_t kCameraQuirkRefuseAllImagesFormat = 1u << 0;  // format 0xFFFFFFFF: Specification_By_Format_Unsupported
constexpr uint32_t kCameraQuirkResponseIdZero = 1u << 1;         // responses carry transaction id 0
constexpr uint32_t kCameraQuirkSessionEndsWithHandle = 1u << 2;  // the session ends when the host's handle closes
constexpr uint32_t kCameraQuirksAll =
    kCameraQuirkRefuseAllImagesFormat | kCameraQuirkResponseIdZero | kCameraQuirkSessionEndsWithHandle;

struct CameraControlRequest {
    CameraAction action = CameraAction::eUnplug;
    std::u16string folder;
    bool readOnly = false;
    uint32_t packetSize = 0;
    CameraFaultSpec fault;
    uint32_t quirks = 0;
};
struct CameraCommandRecord {
    uint16_t code = 0;
    uint32_t transactionId = 0;
    uint16_t response = 0;
};
// `plugged` false with an empty path: no camera was ever plugged in.
struct CameraShowReply {
    DWORD error = 0;
    bool plugged = false;
    std::u16string path;
    std::u16string folder;
    bool readOnly = false;
    uint32_t packetSize = 0;
    uint32_t quirks = 0;
    uint32_t objects = 0;
    uint32_t sessionId = 0;
    uint32_t commandCount = 0;
    uint32_t faultsPending = 0;
    std::vector<CameraCommandRecord> lastCommands;  // the latest, oldest first
    std::vector<std::u16string> violations;         // the latest
};
// How much of the camera's log a show reply carries.
constexpr size_t kCameraShowCommands = 32;
constexpr size_t kCameraShowViolations = 32;

void Encode(IpcWriter& w, const DeviceListReply& m);
void Encode(IpcWriter& w, const DeviceInterfaceRecord& m);
void Encode(IpcWriter& w, const DeviceNodeRecord& m);
void Encode(IpcWriter& w, const DeviceTreeReply& m);
void Encode(IpcWriter& w, const OpenDeviceRequest& m);
void Encode(IpcWriter& w, const OpenDeviceReply& m);
void Encode(IpcWriter& w, const DeviceHandleRequest& m);
void Encode(IpcWriter& w, const BulkOutRequest& m);
void Encode(IpcWriter& w, const BulkInRequest& m);
void Encode(IpcWriter& w, const ControlRequest& m);
void Encode(IpcWriter& w, const TransferReply& m);
void Encode(IpcWriter& w, const PrinterControlRequest& m);
void Encode(IpcWriter& w, const PrinterShowReply& m);
void Encode(IpcWriter& w, const ErrorOnlyReply& m);
void Encode(IpcWriter& w, const CameraControlRequest& m);
void Encode(IpcWriter& w, const CameraShowReply& m);
bool Decode(IpcReader& r, DeviceListReply& m);
bool Decode(IpcReader& r, DeviceInterfaceRecord& m);
bool Decode(IpcReader& r, DeviceNodeRecord& m);
bool Decode(IpcReader& r, DeviceTreeReply& m);
bool Decode(IpcReader& r, OpenDeviceRequest& m);
bool Decode(IpcReader& r, OpenDeviceReply& m);
bool Decode(IpcReader& r, DeviceHandleRequest& m);
bool Decode(IpcReader& r, BulkOutRequest& m);
bool Decode(IpcReader& r, BulkInRequest& m);
bool Decode(IpcReader& r, ControlRequest& m);
bool Decode(IpcReader& r, TransferReply& m);
bool Decode(IpcReader& r, PrinterControlRequest& m);
bool Decode(IpcReader& r, PrinterShowReply& m);
bool Decode(IpcReader& r, ErrorOnlyReply& m);
bool Decode(IpcReader& r, CameraControlRequest& m);
bool Decode(IpcReader& r, CameraShowReply& m);

// An empty request payload.
struct EmptyRequest {};
inline void Encode(IpcWriter&, const EmptyRequest&) {}
inline bool Decode(IpcReader& r, EmptyRequest&) { return r.ok(); }

template <class M>
std::vector<uint8_t> EncodeDeviceMessage(const M& m) {
    IpcWriter w;
    Encode(w, m);
    return w.Take();
}

template <class M>
bool DecodeDeviceMessage(std::span<const uint8_t> payload, M& m) {
    IpcReader r(payload);
    return Decode(r, m) && r.Finish();
}
