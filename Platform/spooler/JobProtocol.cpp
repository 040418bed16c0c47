// Encoding of the spooler service's job messages.
#include "Platform/spooler/JobProtocol.h"

// Write order here must mirror the Decode below: id, nine strings, devMode, optional status, seven
// DWORDs, eight SYSTEMTIME members, time, pagesPrinted.
void Encode(IpcWriter& w, const JobRecord& m) {
    w.U32(m.jobId);
    // The string members are listed once per direction. Adding a member means inserting it at the
    // same place in both lists.
    for (const auto* s : {&m.printerName, &m.machineName, &m.userName, &m.document, &m.notifyName, &m.datatype,
                          &m.printProcessor, &m.parameters, &m.driverName})
        w.String(*s);
    w.Blob(m.devMode);
    w.OptString(m.statusText);
    for (DWORD v : {m.status, m.priority, m.position, m.startTime, m.untilTime, m.totalPages, m.size}) w.U32(v);
    // Always eight members, so no count is sent.
    for (uint16_t v : m.submitted) w.U16(v);
    w.U32(m.time);
    w.U32(m.pagesPrinted);
}

// Individual reads are not checked; the final r.ok() reports any failure among them.
bool Decode(IpcReader& r, JobRecord& m) {
    r.U32(m.jobId);
    for (auto* s : {&m.printerName, &m.machineName, &m.userName, &m.document, &m.notifyName, &m.datatype,
                    &m.printProcessor, &m.parameters, &m.driverName})
        r.String(*s);
    r.Blob(m.devMode);
    r.OptString(m.statusText);
    for (DWORD* v : {&m.status, &m.priority, &m.position, &m.startTime, &m.untilTime, &m.totalPages, &m.size})
        r.U32(*v);
    for (uint16_t& v : m.submitted) r.U16(v);
    r.U32(m.time);
    r.U32(m.pagesPrinted);
    return r.ok();
}

// Optional strings keep an absent value distinct from an empty one on the wire.
void Encode(IpcWriter& w, const StartDocRequest& m) {
    w.U64(m.handle);
    w.U32(m.level);
    w.OptString(m.docName);
    w.OptString(m.outputFile);
    w.OptString(m.datatype);
}

bool Decode(IpcReader& r, StartDocRequest& m) {
    r.U64(m.handle);
    r.U32(m.level);
    r.OptString(m.docName);
    r.OptString(m.outputFile);
    r.OptString(m.datatype);
    return r.ok();
}

void Encode(IpcWriter& w, const JobIdReply& m) {
    w.U32(m.error);
    w.U32(m.jobId);
}

bool Decode(IpcReader& r, JobIdReply& m) {
    r.U32(m.error);
    r.U32(m.jobId);
    return r.ok();
}

void Encode(IpcWriter& w, const WritePrinterRequest& m) {
    w.U64(m.handle);
    w.Blob(m.data);
}

bool Decode(IpcReader& r, WritePrinterRequest& m) {
    r.U64(m.handle);
    r.Blob(m.data);
    return r.ok();
}

void Encode(IpcWriter& w, const WritePrinterReply& m) {
    w.U32(m.error);
    w.U32(m.written);
}

bool Decode(IpcReader& r, WritePrinterReply& m) {
    r.U32(m.error);
    r.U32(m.written);
    return r.ok();
}

void Encode(IpcWriter& w, const GetJobRequest& m) {
    w.U64(m.handle);
    w.U32(m.jobId);
    w.U32(m.level);
}

bool Decode(IpcReader& r, GetJobRequest& m) {
    r.U64(m.handle);
    r.U32(m.jobId);
    r.U32(m.level);
    return r.ok();
}

void Encode(IpcWriter& w, const JobReply& m) {
    w.U32(m.error);
    // The job is encoded even when error is nonzero, so the reply's layout is fixed.
    Encode(w, m.job);
}

bool Decode(IpcReader& r, JobReply& m) {
    r.U32(m.error);
    // Decode of the record ends with r.ok(), which also covers the error read.
    return Decode(r, m.job);
}

void Encode(IpcWriter& w, const SetJobRequest& m) {
    w.U64(m.handle);
    w.U32(m.jobId);
    w.U32(m.level);
    // The presence flag goes first so the decoder knows whether a record follows.
    w.Bool(m.job.has_value());
    if (m.job) Encode(w, *m.job);
    w.U32(m.command);
}

bool Decode(IpcReader& r, SetJobRequest& m) {
    r.U64(m.handle);
    r.U32(m.jobId);
    r.U32(m.level);
    bool hasJob = false;
    // The flag is checked immediately because it decides what is read next.
    if (!r.Bool(hasJob)) return false;
    if (hasJob) {
        // Decoded into a local first, so on failure m.job keeps its earlier value.
        JobRecord job;
        if (!Decode(r, job)) return false;
        m.job = std::move(job);
    } else {
        // Clears a record left over from an earlier use of m.
        m.job.reset();
    }
    r.U32(m.command);
    return r.ok();
}

void Encode(IpcWriter& w, const EnumJobsRequest& m) {
    w.U64(m.handle);
    w.U32(m.firstJob);
    w.U32(m.noJobs);
    w.U32(m.level);
}

bool Decode(IpcReader& r, EnumJobsRequest& m) {
    r.U64(m.handle);
    r.U32(m.firstJob);
    r.U32(m.noJobs);
    r.U32(m.level);
    return r.ok();
}

void Encode(IpcWriter& w, const JobsReply& m) {
    w.U32(m.error);
    EncodeList(w, m.jobs);
}

bool Decode(IpcReader& r, JobsReply& m) {
    r.U32(m.error);
    return DecodeList(r, m.jobs);
}
