// Encoding of the spooler service's messages.
#include "Platform/spooler/SpoolerProtocol.h"

// Fields go in a fixed order: ten strings, then eight 32-bit numbers, then the DEVMODE as a blob.
// Decode reads the same order, so any field added or moved must change in both functions together.
void Encode(IpcWriter& w, const PrinterRecord& m) {
    for (const auto* s : {&m.name, &m.shareName, &m.portName, &m.driverName, &m.comment, &m.location, &m.sepFile,
                          &m.printProcessor, &m.datatype, &m.parameters})
        w.String(*s);
    for (DWORD v : {m.attributes, m.priority, m.defaultPriority, m.startTime, m.untilTime, m.status, m.jobs,
                    m.averagePpm})
        w.U32(v);
    w.Blob(m.devMode);
}

// The result of each individual read is ignored; success is decided once, by r.ok() after the last
// read.
bool Decode(IpcReader& r, PrinterRecord& m) {
    for (auto* s : {&m.name, &m.shareName, &m.portName, &m.driverName, &m.comment, &m.location, &m.sepFile,
                    &m.printProcessor, &m.datatype, &m.parameters})
        r.String(*s);
    for (DWORD* v : {&m.attributes, &m.priority, &m.defaultPriority, &m.startTime, &m.untilTime, &m.status, &m.jobs,
                     &m.averagePpm})
        r.U32(*v);
    r.Blob(m.devMode);
    return r.ok();
}

void Encode(IpcWriter& w, const PrinterDefaults& m) {
    w.OptString(m.datatype);
    w.Blob(m.devMode);
    w.U32(m.desiredAccess);
}

bool Decode(IpcReader& r, PrinterDefaults& m) {
    r.OptString(m.datatype);
    r.Blob(m.devMode);
    r.U32(m.desiredAccess);
    return r.ok();
}

void Encode(IpcWriter& w, const OpenPrinterRequest& m) {
    w.OptString(m.name);
    // A presence flag precedes the optional defaults so the decoder knows whether a
    // PrinterDefaults follows. The optional name instead goes through OptString.
    w.Bool(m.defaults.has_value());
    if (m.defaults) Encode(w, *m.defaults);
    w.Bool(m.standardUser);
}

bool Decode(IpcReader& r, OpenPrinterRequest& m) {
    r.OptString(m.name);
    bool hasDefaults = false;
    // Checked at once because the flag decides what is read next.
    if (!r.Bool(hasDefaults)) return false;
    if (hasDefaults) {
        PrinterDefaults d;
        if (!Decode(r, d)) return false;
        m.defaults = std::move(d);
    } else {
        // Reset explicitly so a reused request object does not keep defaults from an earlier
        // decode.
        m.defaults.reset();
    }
    r.Bool(m.standardUser);
    return r.ok();
}

void Encode(IpcWriter& w, const HandleReply& m) {
    w.U32(m.error);
    w.U64(m.handle);
}

bool Decode(IpcReader& r, HandleReply& m) {
    r.U32(m.error);
    r.U64(m.handle);
    return r.ok();
}

void Encode(IpcWriter& w, const PrinterHandleRequest& m) { w.U64(m.handle); }
// A single field, so the result of that one read is the whole answer.
bool Decode(IpcReader& r, PrinterHandleRequest& m) { return r.U64(m.handle); }

void Encode(IpcWriter& w, const ErrorReply& m) { w.U32(m.error); }
bool Decode(IpcReader& r, ErrorReply& m) { return r.U32(m.error); }

void Encode(IpcWriter& w, const GetPrinterRequest& m) {
    w.U64(m.handle);
    w.U32(m.level);
}

bool Decode(IpcReader& r, GetPrinterRequest& m) {
    r.U64(m.handle);
    r.U32(m.level);
    return r.ok();
}

void Encode(IpcWriter& w, const GetPrinterReply& m) {
    w.U32(m.error);
    // The full record is always written after the error, even for a failed call. Decode returns
    // the record's own result, which ends with r.ok().
    Encode(w, m.printer);
}

bool Decode(IpcReader& r, GetPrinterReply& m) {
    r.U32(m.error);
    return Decode(r, m.printer);
}

void Encode(IpcWriter& w, const EnumPrintersRequest& m) {
    w.U32(m.flags);
    w.OptString(m.name);
    w.U32(m.level);
}

bool Decode(IpcReader& r, EnumPrintersRequest& m) {
    r.U32(m.flags);
    r.OptString(m.name);
    r.U32(m.level);
    return r.ok();
}

void Encode(IpcWriter& w, const EnumPrintersReply& m) {
    w.U32(m.error);
    // The printer list follows the error and is read back with DecodeList in the same position.
    EncodeList(w, m.printers);
}

bool Decode(IpcReader& r, EnumPrintersReply& m) {
    r.U32(m.error);
    return DecodeList(r, m.printers);
}

void Encode(IpcWriter& w, const GetPrinterDataRequest& m) {
    w.U64(m.handle);
    w.OptString(m.key);
    w.String(m.value);
    w.U32(m.capacity);
}

bool Decode(IpcReader& r, GetPrinterDataRequest& m) {
    r.U64(m.handle);
    r.OptString(m.key);
    r.String(m.value);
    r.U32(m.capacity);
    return r.ok();
}

// The four fields go in the order error, type, needed, data, and Decode below reads them in that
// same order.
void Encode(IpcWriter& w, const GetPrinterDataReply& m) {
    w.U32(m.error);
    w.U32(m.type);
    w.U32(m.needed);
    w.Blob(m.data);
}

bool Decode(IpcReader& r, GetPrinterDataReply& m) {
    r.U32(m.error);
    r.U32(m.type);
    r.U32(m.needed);
    r.Blob(m.data);
    return r.ok();
}

void Encode(IpcWriter& w, const SetPrinterDataRequest& m) {
    w.U64(m.handle);
    w.OptString(m.key);
    w.String(m.value);
    w.U32(m.type);
    w.Blob(m.data);
}

bool Decode(IpcReader& r, SetPrinterDataRequest& m) {
    r.U64(m.handle);
    r.OptString(m.key);
    r.String(m.value);
    r.U32(m.type);
    r.Blob(m.data);
    return r.ok();
}

void Encode(IpcWriter& w, const DeletePrinterDataRequest& m) {
    w.U64(m.handle);
    w.OptString(m.key);
    w.String(m.value);
}

bool Decode(IpcReader& r, DeletePrinterDataRequest& m) {
    r.U64(m.handle);
    r.OptString(m.key);
    r.String(m.value);
    return r.ok();
}

// The level travels ahead of a complete record. The record is encoded in full whatever the level.
void Encode(IpcWriter& w, const AddPrinterRequest& m) {
    w.OptString(m.server);
    w.U32(m.level);
    Encode(w, m.printer);
    w.Bool(m.standardUser);
}

bool Decode(IpcReader& r, AddPrinterRequest& m) {
    r.OptString(m.server);
    r.U32(m.level);
    // A failed nested record stops decoding at once. standardUser is read only after the record
    // has decoded.
    if (!Decode(r, m.printer)) return false;
    r.Bool(m.standardUser);
    return r.ok();
}
