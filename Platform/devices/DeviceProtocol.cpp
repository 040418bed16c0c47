// Encoding of the device service's messages.
#include "Platform/devices/DeviceProtocol.h"

// A 32-bit count of texts, then each text in order.
void EncodeStrings(IpcWriter& w, const std::vector<std::u16string>& v) {
    w.U32(static_cast<uint32_t>(v.size()));
    for (const auto& s : v) w.String(s);
}

bool DecodeStrings(IpcReader& r, std::vector<std::u16string>& v) {
    uint32_t n = 0;
    if (!r.U32(n)) return false;
    // Cleared only once the count is read; a failure midway leaves the texts read so far in v.
    v.clear();
    // The count is the peer's word; each text that follows is checked.
    for (uint32_t i = 0; i < n; ++i) {
        std::u16string s;
        // Stops at the first text the reader refuses, so a count larger than the texts that follow
        // fails the decode.
        if (!r.String(s)) return false;
        v.push_back(std::move(s));
    }
    return true;
}

// The list reply is just the counted paths.
void Encode(IpcWriter& w, const DeviceListReply& m) { EncodeStrings(w, m.paths); }
bool Decode(IpcReader& r, DeviceListReply& m) { return DecodeStrings(r, m.paths); }

// The device tree.

namespace {

// Written field by field, Data1, Data2, Data3 and then each Data4 byte, so the message does not
// follow the struct's memory layout.
void EncodeGuid(IpcWriter& w, const GUID& g) {
    w.U32(g.Data1);
    w.U16(g.Data2);
    w.U16(g.Data3);
    for (uint8_t b : g.Data4) w.U8(b);
}

// The reads are not checked one by one; the result is the reader's ok() after the last one.
bool DecodeGuid(IpcReader& r, GUID& g) {
    r.U32(g.Data1);
    r.U16(g.Data2);
    r.U16(g.Data3);
    for (uint8_t& b : g.Data4) r.U8(b);
    return r.ok();
}

}  // namespace

void Encode(IpcWriter& w, const DeviceInterfaceRecord& m) {
    EncodeGuid(w, m.classGuid);
    w.String(m.path);
}
bool Decode(IpcReader& r, DeviceInterfaceRecord& m) {
    // DecodeGuid's result is not looked at here; what is returned is the result of the path read.
    DecodeGuid(r, m.classGuid);
    return r.String(m.path);
}

// The field order must match Decode exactly: ids, class GUID and name, hardware and compatible
// ids, four texts, interfaces, device object, DOS names.
void Encode(IpcWriter& w, const DeviceNodeRecord& m) {
    w.String(m.instanceId);
    w.String(m.parentId);
    EncodeGuid(w, m.classGuid);
    w.String(m.className);
    EncodeStrings(w, m.hardwareIds);
    EncodeStrings(w, m.compatibleIds);
    // The same pointer list in Decode keeps the four texts in one order at both ends.
    for (const auto* text : {&m.description, &m.manufacturer, &m.friendlyName, &m.service}) w.String(*text);
    EncodeList(w, m.interfaces);
    w.String(m.deviceObject);
    EncodeStrings(w, m.dosNames);
}
bool Decode(IpcReader& r, DeviceNodeRecord& m) {
    r.String(m.instanceId);
    r.String(m.parentId);
    DecodeGuid(r, m.classGuid);
    r.String(m.className);
    DecodeStrings(r, m.hardwareIds);
    DecodeStrings(r, m.compatibleIds);
    for (auto* text : {&m.description, &m.manufacturer, &m.friendlyName, &m.service}) r.String(*text);
    DecodeList(r, m.interfaces);
    r.String(m.deviceObject);
    // The result returned is the result of the last field's read.
    return DecodeStrings(r, m.dosNames);
}

void Encode(IpcWriter& w, const DeviceTreeReply& m) { EncodeList(w, m.nodes); }
bool Decode(IpcReader& r, DeviceTreeReply& m) { return DecodeList(r, m.nodes); }

void Encode(IpcWriter& w, const OpenDeviceRequest& m) {
    w.String(m.path);
    w.U32(m.access);
}
bool Decode(IpcReader& r, OpenDeviceRequest& m) {
    r.String(m.path);
    r.U32(m.access);
    return r.ok();
}

void Encode(IpcWriter& w, const OpenDeviceReply& m) {
    // The error comes first, then the 64-bit handle.
    w.U32(m.error);
    w.U64(m.handle);
}
bool Decode(IpcReader& r, OpenDeviceReply& m) {
    r.U32(m.error);
    r.U64(m.handle);
    return r.ok();
}

void Encode(IpcWriter& w, const DeviceHandleRequest& m) { w.U64(m.handle); }
bool Decode(IpcReader& r, DeviceHandleRequest& m) { return r.U64(m.handle); }

void Encode(IpcWriter& w, const BulkOutRequest& m) {
    w.U64(m.handle);
    w.U32(m.timeoutMs);
    // The data follows the handle and the time-out.
    w.Blob(m.data);
}
bool Decode(IpcReader& r, BulkOutRequest& m) {
    r.U64(m.handle);
    r.U32(m.timeoutMs);
    r.Blob(m.data);
    return r.ok();
}

void Encode(IpcWriter& w, const BulkInRequest& m) {
    w.U64(m.handle);
    w.U32(m.timeoutMs);
    // Only the wanted size travels; the bytes come back in a TransferReply.
    w.U32(m.size);
}
bool Decode(IpcReader& r, BulkInRequest& m) {
    r.U64(m.handle);
    r.U32(m.timeoutMs);
    r.U32(m.size);
    return r.ok();
}

void Encode(IpcWriter& w, const ControlRequest& m) {
    w.U64(m.handle);
    w.U32(m.code);
    w.Blob(m.in);
    // outSize goes after the input bytes, as Decode reads it.
    w.U32(m.outSize);
}
bool Decode(IpcReader& r, ControlRequest& m) {
    r.U64(m.handle);
    r.U32(m.code);
    r.Blob(m.in);
    r.U32(m.outSize);
    return r.ok();
}

// One reply shape serves BulkOut, BulkIn and Control; which field matters depends on the request,
// as the header says.
void Encode(IpcWriter& w, const TransferReply& m) {
    w.U32(m.error);
    w.U32(m.count);
    w.Blob(m.data);
}
bool Decode(IpcReader& r, TransferReply& m) {
    r.U32(m.error);
    r.U32(m.count);
    r.Blob(m.data);
    return r.ok();
}

void Encode(IpcWriter& w, const ErrorOnlyReply& m) { w.U32(m.error); }
// One field, so its read is the whole decode.
bool Decode(IpcReader& r, ErrorOnlyReply& m) { return r.U32(m.error); }
