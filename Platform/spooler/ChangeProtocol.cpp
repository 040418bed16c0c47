// Encoding of the spooler service's change-notification messages.
#include "Platform/spooler/ChangeProtocol.h"

// Write order must match Decode exactly: handle, filter, field count, then one U16 per field.
void Encode(IpcWriter& w, const FindFirstChangeRequest& m) {
    w.U64(m.handle);
    w.U32(m.filter);
    w.U32(static_cast<uint32_t>(m.fields.size()));
    for (uint16_t f : m.fields) w.U16(f);
}

bool Decode(IpcReader& r, FindFirstChangeRequest& m) {
    r.U64(m.handle);
    r.U32(m.filter);
    uint32_t count = 0;
    // The count is checked against kMaxWatchedFields before the vector is sized, so a large count
    // in a payload cannot force a large allocation. The handle and filter reads are not checked
    // one by one; the final r.ok() reports them.
    if (!r.U32(count) || count > kMaxWatchedFields) return false;
    m.fields.assign(count, 0);
    for (uint16_t& f : m.fields) r.U16(f);
    return r.ok();
}

void Encode(IpcWriter& w, const WatchReply& m) {
    w.U32(m.error);
    w.U64(m.watch);
}

bool Decode(IpcReader& r, WatchReply& m) {
    r.U32(m.error);
    r.U64(m.watch);
    return r.ok();
}

void Encode(IpcWriter& w, const WatchRequest& m) { w.U64(m.watch); }

// The message has a single field, so that read's own result is the whole answer.
bool Decode(IpcReader& r, WatchRequest& m) { return r.U64(m.watch); }

void Encode(IpcWriter& w, const WatchErrorReply& m) { w.U32(m.error); }

bool Decode(IpcReader& r, WatchErrorReply& m) { return r.U32(m.error); }

// Both numbers and the blob are written whatever isData says, so the entry's wire layout never
// depends on it.
void Encode(IpcWriter& w, const ChangeEntry& m) {
    w.U16(m.type);
    w.U16(m.field);
    w.U32(m.id);
    w.Bool(m.isData);
    w.U32(m.numbers[0]);
    w.U32(m.numbers[1]);
    w.Blob(m.data);
}

bool Decode(IpcReader& r, ChangeEntry& m) {
    r.U16(m.type);
    r.U16(m.field);
    r.U32(m.id);
    r.Bool(m.isData);
    r.U32(m.numbers[0]);
    r.U32(m.numbers[1]);
    r.Blob(m.data);
    return r.ok();
}

void Encode(IpcWriter& w, const FindNextChangeReply& m) {
    w.U32(m.error);
    w.U32(m.change);
    w.U32(m.flags);
    EncodeList(w, m.entries);
}

bool Decode(IpcReader& r, FindNextChangeReply& m) {
    r.U32(m.error);
    r.U32(m.change);
    r.U32(m.flags);
    // Combined with r.ok() so a failed read of the three header fields is reported too.
    return DecodeList(r, m.entries) && r.ok();
}
