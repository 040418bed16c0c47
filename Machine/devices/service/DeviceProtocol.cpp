// Encoding of the controls of the machine's simulated devices.
#include "Machine/devices/service/DeviceProtocol.h"

// Fields are written in exactly the order the matching Decode reads them. A field added to one
// side only shifts every field after it.
void Encode(IpcWriter& w, const PrinterControlRequest& m) {
    w.U32(static_cast<uint32_t>(m.action));
    w.U32(m.arg);
}
bool Decode(IpcReader& r, PrinterControlRequest& m) {
    uint32_t action = 0;
    r.U32(action);
    r.U32(m.arg);
    // The action is cast without checking that it is a known PrinterAction. An unknown value
    // reaches DeviceService::ControlPrinter, which answers it with ERROR_INVALID_PARAMETER.
    m.action = static_cast<PrinterAction>(action);
    return r.ok();
}

void Encode(IpcWriter& w, const PrinterShowReply& m) {
    w.U32(m.error);
    w.Bool(m.plugged);
    w.String(m.path);
    w.String(m.deviceId);
    // The four counters go out in this listed order, and Decode's pointer list must keep the same
    // order.
    for (uint32_t v : {m.errorFlags, m.pagesComplete, m.pagesDropped, m.documents}) w.U32(v);
    w.U64(m.bytesTaken);
    EncodeStrings(w, m.rejections);
    EncodeStrings(w, m.phoneList);
    w.U32(m.phoneListsStored);
}
bool Decode(IpcReader& r, PrinterShowReply& m) {
    r.U32(m.error);
    r.Bool(m.plugged);
    r.String(m.path);
    r.String(m.deviceId);
    for (uint32_t* v : {&m.errorFlags, &m.pagesComplete, &m.pagesDropped, &m.documents}) r.U32(*v);
    r.U64(m.bytesTaken);
    DecodeStrings(r, m.rejections);
    DecodeStrings(r, m.phoneList);
    return r.U32(m.phoneListsStored);
}

// The camera's controls and state.

void Encode(IpcWriter& w, const CameraControlRequest& m) {
    w.U32(static_cast<uint32_t>(m.action));
    w.String(m.folder);
    w.Bool(m.readOnly);
    w.U32(m.packetSize);
    // The fault's fields follow one another in the order the camera Decode reads them, with
    // dataset as a blob between code and times.
    w.U32(m.fault.kind);
    w.U16(m.fault.operation);
    w.U32(m.fault.at);
    w.U16(m.fault.code);
    w.Blob(m.fault.dataset);
    w.U32(m.fault.times);
    w.U32(m.quirks);
    w.U32(m.busySeconds);
}
bool Decode(IpcReader& r, CameraControlRequest& m) {
    uint32_t action = 0;
    r.U32(action);
    m.action = static_cast<CameraAction>(action);
    r.String(m.folder);
    r.Bool(m.readOnly);
    r.U32(m.packetSize);
    // The fault's kind stays a plain number here and is not checked against Camera::FaultKind.
    r.U32(m.fault.kind);
    r.U16(m.fault.operation);
    r.U32(m.fault.at);
    r.U16(m.fault.code);
    r.Blob(m.fault.dataset);
    r.U32(m.fault.times);
    r.U32(m.quirks);
    r.U32(m.busySeconds);
    return r.ok();
}

void Encode(IpcWriter& w, const CameraShowReply& m) {
    w.U32(m.error);
    w.Bool(m.plugged);
    w.String(m.path);
    w.String(m.folder);
    w.Bool(m.readOnly);
    for (uint32_t v : {m.packetSize, m.quirks, m.busySeconds, m.objects, m.sessionId, m.commandCount, m.faultsPending})
        w.U32(v);
    // The command log goes out as a count followed by code, transaction id and response for each
    // record.
    w.U32(static_cast<uint32_t>(m.lastCommands.size()));
    for (const auto& c : m.lastCommands) {
        w.U16(c.code);
        w.U32(c.transactionId);
        w.U16(c.response);
    }
    EncodeStrings(w, m.violations);
}
bool Decode(IpcReader& r, CameraShowReply& m) {
    r.U32(m.error);
    r.Bool(m.plugged);
    r.String(m.path);
    r.String(m.folder);
    r.Bool(m.readOnly);
    for (uint32_t* v :
         {&m.packetSize, &m.quirks, &m.busySeconds, &m.objects, &m.sessionId, &m.commandCount, &m.faultsPending})
        r.U32(*v);
    uint32_t n = 0;
    // If the count fails to read, decoding stops before lastCommands is touched.
    if (!r.U32(n)) return false;
    // Clearing first leaves only this reply's records in the list, even when m was filled before.
    m.lastCommands.clear();
    // The count is the peer's word: each record that follows must be there.
    for (uint32_t i = 0; i < n; ++i) {
        CameraCommandRecord c;
        r.U16(c.code);
        r.U32(c.transactionId);
        // A short record stops the loop at once, so a large count from the peer cannot keep
        // appending default records.
        if (!r.U16(c.response)) return false;
        m.lastCommands.push_back(c);
    }
    return DecodeStrings(r, m.violations);
}

// The card readers' controls and state.

void Encode(IpcWriter& w, const CardControlRequest& m) {
    w.U32(static_cast<uint32_t>(m.action));
    w.U32(static_cast<uint32_t>(m.reader));
    w.String(m.folder);
}
bool Decode(IpcReader& r, CardControlRequest& m) {
    uint32_t action = 0, reader = 0;
    r.U32(action);
    r.U32(reader);
    r.String(m.folder);
    // Both enums are cast from the wire without a range check.
    m.action = static_cast<CardAction>(action);
    m.reader = static_cast<CardReader>(reader);
    return r.ok();
}

void Encode(IpcWriter& w, const CardReaderState& m) {
    w.U32(static_cast<uint32_t>(m.reader));
    w.Bool(m.present);
    w.String(m.driveLetter);
    w.Bool(m.inserted);
    w.String(m.folder);
}
bool Decode(IpcReader& r, CardReaderState& m) {
    uint32_t reader = 0;
    r.U32(reader);
    m.reader = static_cast<CardReader>(reader);
    r.Bool(m.present);
    r.String(m.driveLetter);
    r.Bool(m.inserted);
    return r.String(m.folder);
}

void Encode(IpcWriter& w, const CardShowReply& m) {
    w.U32(m.error);
    // Each reader goes through EncodeList, which writes it with the CardReaderState Encode above.
    EncodeList(w, m.readers);
}
bool Decode(IpcReader& r, CardShowReply& m) {
    r.U32(m.error);
    return DecodeList(r, m.readers);
}
