// JOB_INFO_1W / _2W layout in the caller's buffer.
#include "Platform/spooler/JobInfoLayout.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "Platform/base/WideString.h"
#include "Platform/spooler/CallerBufferLayout.h"
#include "Platform/spooler/WinspoolJobs.h"

namespace {

// Copies the eight uint16 members into a SYSTEMTIME. The static_assert below guarantees that the
// sizes match.
SYSTEMTIME Submitted(const JobRecord& j) {
    SYSTEMTIME t;
    std::memcpy(&t, j.submitted.data(), sizeof t);
    return t;
}
static_assert(sizeof(SYSTEMTIME) == sizeof(JobRecord::submitted));

// Any level other than 1 is sized as level 2, so callers check IsJobLevel first.
size_t StructBytes(DWORD level) { return level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W); }

// Serves both sizing and filling. With a null buffer, CallerBufferLayout only advances its offset,
// so JobInfoSize and PackJobInfo compute identical offsets. Texts start right after the structure
// array: for two level-1 jobs, at 2 * sizeof(JOB_INFO_1W).
size_t Lay(DWORD level, std::span<const JobRecord> jobs, BYTE* buffer) {
    CallerBufferLayout layout(buffer, StructBytes(level) * jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        const JobRecord& j = jobs[i];
        if (level == 1) {
            JOB_INFO_1W info{};
            info.JobId = j.jobId;
            // The order of the Text calls fixes where each string lands. When only counting, the
            // pointers are null and only the advancing size matters.
            info.pPrinterName = layout.Text(j.printerName);
            info.pMachineName = layout.Text(j.machineName);
            info.pUserName = layout.Text(j.userName);
            info.pDocument = layout.Text(j.document);
            info.pDatatype = layout.Text(j.datatype);
            // Without status text the pointer is null and no bytes are reserved.
            info.pStatus = layout.OptText(j.statusText);
            info.Status = j.status;
            info.Priority = j.priority;
            info.Position = j.position;
            info.TotalPages = j.totalPages;
            info.PagesPrinted = j.pagesPrinted;
            info.Submitted = Submitted(j);
            // The structure is written after its texts because only then are its pointers known.
            // Nothing is written when counting.
            layout.Struct(i, info);
        } else {
            JOB_INFO_2W info{};
            info.JobId = j.jobId;
            info.pPrinterName = layout.Text(j.printerName);
            info.pMachineName = layout.Text(j.machineName);
            info.pUserName = layout.Text(j.userName);
            info.pDocument = layout.Text(j.document);
            info.pNotifyName = layout.Text(j.notifyName);
            info.pDatatype = layout.Text(j.datatype);
            info.pPrintProcessor = layout.Text(j.printProcessor);
            info.pParameters = layout.Text(j.parameters);
            info.pDriverName = layout.Text(j.driverName);
            // An empty devMode gives a null pointer. Otherwise it is placed on a max_align_t
            // boundary.
            info.pDevMode = layout.DevMode(j.devMode);
            info.pStatus = layout.OptText(j.statusText);
            info.pSecurityDescriptor = nullptr;
            info.Status = j.status;
            info.Priority = j.priority;
            info.Position = j.position;
            info.StartTime = j.startTime;
            info.UntilTime = j.untilTime;
            info.TotalPages = j.totalPages;
            info.Size = j.size;
            info.Submitted = Submitted(j);
            info.Time = j.time;
            info.PagesPrinted = j.pagesPrinted;
            layout.Struct(i, info);
        }
    }
    // The total includes alignment padding.
    return layout.size();
}

// A caller's text, read up to `limit` characters.
std::u16string ReadText(LPCWSTR text, size_t limit) {
    // A null pointer reads as empty text. Text longer than limit is cut at limit characters.
    if (!text) return {};
    size_t n = 0;
    while (n < limit && text[n]) ++n;
    return std::u16string(text, n);
}

}  // namespace

bool IsJobLevel(DWORD level) { return level == 1 || level == 2; }

std::optional<DWORD> JobInfoSize(DWORD level, std::span<const JobRecord> jobs) {
    if (!IsJobLevel(level)) return std::nullopt;
    const size_t size = Lay(level, jobs, nullptr);
    // Sizes are summed in size_t and rejected rather than truncated if they exceed a DWORD.
    if (size > std::numeric_limits<DWORD>::max()) return std::nullopt;
    return static_cast<DWORD>(size);
}

void PackJobInfo(DWORD level, std::span<const JobRecord> jobs, BYTE* buffer) {
    // The buffer must come from JobInfoSize with the same level and jobs. An unknown level writes
    // nothing.
    if (IsJobLevel(level)) Lay(level, jobs, buffer);
}

bool UnpackJobInfo(DWORD level, const BYTE* bytes, JobRecord& j) {
    if (!bytes || !IsJobLevel(level)) return false;
    // Resets the record, so members neither structure supplies, such as names, devMode and
    // submitted time, come out as defaults.
    j = {};
    if (level == 1) {
        JOB_INFO_1W info;
        std::memcpy(&info, bytes, sizeof info);
        j.jobId = info.JobId;
        // Document and datatype share the kMaxDocumentNameChars cap.
        j.document = ReadText(info.pDocument, kMaxDocumentNameChars);
        j.datatype = ReadText(info.pDatatype, kMaxDocumentNameChars);
        // A null pointer leaves statusText empty, keeping "no text" apart from empty text.
        if (info.pStatus) j.statusText = ReadText(info.pStatus, kMaxJobStatusChars);
        j.status = info.Status;
        j.priority = info.Priority;
        j.position = info.Position;
        j.totalPages = info.TotalPages;
        j.pagesPrinted = info.PagesPrinted;
    } else {
        JOB_INFO_2W info;
        std::memcpy(&info, bytes, sizeof info);
        j.jobId = info.JobId;
        j.document = ReadText(info.pDocument, kMaxDocumentNameChars);
        j.datatype = ReadText(info.pDatatype, kMaxDocumentNameChars);
        if (info.pStatus) j.statusText = ReadText(info.pStatus, kMaxJobStatusChars);
        j.status = info.Status;
        j.priority = info.Priority;
        j.position = info.Position;
        j.startTime = info.StartTime;
        j.untilTime = info.UntilTime;
        j.totalPages = info.TotalPages;
        j.pagesPrinted = info.PagesPrinted;
    }
    return true;
}
