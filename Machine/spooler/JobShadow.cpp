// The shadow file of a spooled job.
#include "Machine/spooler/JobShadow.h"

namespace {

// "QSHD" and the layout's version: a file of another layout is not read.
constexpr uint32_t kMagic = 0x44485351;
constexpr uint32_t kVersion = 1;

}  // namespace

std::vector<uint8_t> EncodeJobShadow(const JobShadow& shadow) {
    IpcWriter w;
    w.U32(kMagic);
    w.U32(kVersion);
    Encode(w, shadow.info);
    w.Bool(shadow.standardUser);
    w.Bool(shadow.paused);
    w.Bool(shadow.printed);
    return w.Take();
}

std::optional<JobShadow> DecodeJobShadow(std::span<const uint8_t> bytes) {
    IpcReader r(bytes);
    uint32_t magic = 0, version = 0;
    if (!r.U32(magic) || magic != kMagic || !r.U32(version) || version != kVersion) return std::nullopt;
    JobShadow shadow;
    if (!Decode(r, shadow.info)) return std::nullopt;
    r.Bool(shadow.standardUser);
    r.Bool(shadow.paused);
    r.Bool(shadow.printed);
    if (!r.Finish()) return std::nullopt;
    // The limits a spooled job was held to when it was queued.
    const JobRecord& j = shadow.info;
    if (j.jobId == 0 || j.printerName.empty() || j.document.size() > kMaxDocumentNameChars ||
        (j.statusText && j.statusText->size() > kMaxJobStatusChars))
        return std::nullopt;
    return shadow;
}
