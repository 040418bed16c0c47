// The device service's protocol: the device tree, the USB devices it serves
// by device interface path and their pipes. The machine's service adds the
// controls of its simulated devices (Machine/devices/service/DeviceProtocol.h);
// their message numbers are kept here so that no two messages share one.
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
    // Controls of the simulated card readers.
    eCardControl = 40,
    eCardShow = 41,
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

struct ErrorOnlyReply {
    DWORD error = 0;
};

// A counted list of texts.
void EncodeStrings(IpcWriter& w, const std::vector<std::u16string>& texts);
bool DecodeStrings(IpcReader& r, std::vector<std::u16string>& texts);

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
void Encode(IpcWriter& w, const ErrorOnlyReply& m);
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
bool Decode(IpcReader& r, ErrorOnlyReply& m);

// An empty request payload.
struct EmptyRequest {};
inline void Encode(IpcWriter&, const EmptyRequest&) {}
inline bool Decode(IpcReader& r, EmptyRequest&) { return r.ok(); }

