// The spooler service's job messages (types 20-39): documents submitted on
// a printer handle and the job records of a printer. Both ends include this
// file; payloads use the checked codec of Platform/ipc, and every Decode
// reads the whole payload. Records carry values, never pointers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/ipc/IpcCodec.h"

enum class JobMessage : uint16_t {
    eStartDocPrinter = 20,
    eStartPagePrinter = 21,
    eEndPagePrinter = 22,
    eWritePrinter = 23,
    eEndDocPrinter = 24,
    eAbortPrinter = 25,
    eGetJob = 26,
    eSetJob = 27,
    eEnumJobs = 28,
};

constexpr bool IsJobMessage(uint16_t type) { return type >= 20 && type <= 39; }

// Limits the service enforces.
constexpr size_t kMaxJobsPerPrinter = 256;
constexpr size_t kMaxDocumentNameChars = 1024;
constexpr size_t kMaxJobStatusChars = 1024;
// One WritePrinter message; the client splits larger writes.
constexpr size_t kMaxWriteChunkBytes = 4u << 20;
// A document larger than this is refused (ERROR_DISK_FULL), whatever room its spool folder has.
constexpr uint64_t kMaxDocumentBytes = 1ull << 30;

// A job as GetJobW and EnumJobsW report it (levels 1 and 2 take what they
// need) and SetJobW takes it.
struct JobRecord {
    DWORD jobId = 0;
    std::u16string printerName;
    std::u16string machineName;
    std::u16string userName;
    std::u16string document;
    std::u16string notifyName;
    std::u16string datatype;
    std::u16string printProcessor;
    std::u16string parameters;
    std::u16string driverName;
    std::vector<uint8_t> devMode;              // empty: none
    std::optional<std::u16string> statusText;  // none: no text
    DWORD status = 0;
    DWORD priority = 0;
    DWORD position = 0;
    DWORD startTime = 0;
    DWORD untilTime = 0;
    DWORD totalPages = 0;
    DWORD size = 0;
    std::array<uint16_t, 8> submitted{};  // SYSTEMTIME, member by member
    DWORD time = 0;
    DWORD pagesPrinted = 0;

    bool operator==(const JobRecord&) const = default;
};

struct StartDocRequest {
    uint64_t handle = 0;
    DWORD level = 0;
    std::optional<std::u16string> docName;
    std::optional<std::u16string> outputFile;
    std::optional<std::u16string> datatype;

    bool operator==(const StartDocRequest&) const = default;
};
struct JobIdReply {
    DWORD error = 0;
    DWORD jobId = 0;

    bool operator==(const JobIdReply&) const = default;
};

struct WritePrinterRequest {
    uint64_t handle = 0;
    std::vector<uint8_t> data;

    bool operator==(const WritePrinterRequest&) const = default;
};
struct WritePrinterReply {
    DWORD error = 0;
    DWORD written = 0;

    bool operator==(const WritePrinterReply&) const = default;
};

struct GetJobRequest {
    uint64_t handle = 0;
    DWORD jobId = 0;
    DWORD level = 0;

    bool operator==(const GetJobRequest&) const = default;
};
struct JobReply {
    DWORD error = 0;
    JobRecord job;

    bool operator==(const JobReply&) const = default;
};

struct SetJobRequest {
    uint64_t handle = 0;
    DWORD jobId = 0;
    DWORD level = 0;
    std::optional<JobRecord> job;
    DWORD command = 0;

    bool operator==(const SetJobRequest&) const = default;
};

struct EnumJobsRequest {
    uint64_t handle = 0;
    DWORD firstJob = 0;
    DWORD noJobs = 0;
    DWORD level = 0;

    bool operator==(const EnumJobsRequest&) const = default;
};
struct JobsReply {
    DWORD error = 0;
    std::vector<JobRecord> jobs;

    bool operator==(const JobsReply&) const = default;
};

void Encode(IpcWriter& w, const JobRecord& m);
void Encode(IpcWriter& w, const StartDocRequest& m);
void Encode(IpcWriter& w, const JobIdReply& m);
void Encode(IpcWriter& w, const WritePrinterRequest& m);
void Encode(IpcWriter& w, const WritePrinterReply& m);
void Encode(IpcWriter& w, const GetJobRequest& m);
void Encode(IpcWriter& w, const JobReply& m);
void Encode(IpcWriter& w, const SetJobRequest& m);
void Encode(IpcWriter& w, const EnumJobsRequest& m);
void Encode(IpcWriter& w, const JobsReply& m);

bool Decode(IpcReader& r, JobRecord& m);
bool Decode(IpcReader& r, StartDocRequest& m);
bool Decode(IpcReader& r, JobIdReply& m);
bool Decode(IpcReader& r, WritePrinterRequest& m);
bool Decode(IpcReader& r, WritePrinterReply& m);
bool Decode(IpcReader& r, GetJobRequest& m);
bool Decode(IpcReader& r, JobReply& m);
bool Decode(IpcReader& r, SetJobRequest& m);
bool Decode(IpcReader& r, EnumJobsRequest& m);
bool Decode(IpcReader& r, JobsReply& m);
