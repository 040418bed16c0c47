// The print queue setup installs for the printer, and what the spooler
// reports about it and its jobs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/base/SystemTime.h"
#include "Platform/base/WinTypes.h"

inline constexpr std::u16string_view kQueueName = u"Varnel Photo Printer 770";
inline constexpr std::u16string_view kQueuePort = u"USB001";
inline constexpr std::u16string_view kQueueDriver = u"Varnel Photo Printer 770";

// Installs the queue on the running spooler; an existing one is kept.
// `added` tells which. ERROR_SUCCESS or the spooler's error.
DWORD InstallPrintQueue(bool& added);

// A job as the spooler shows it (EnumJobsW level 2).
struct JobReport {
    DWORD jobId = 0;
    std::u16string document;
    DWORD status = 0;
    std::u16string statusText;  // the monitor's, when it set one
    DWORD pagesPrinted = 0;
    DWORD totalPages = 0;
    DWORD bytes = 0;
    std::u16string user;     // who printed it
    SYSTEMTIME submitted{};  // when, as the spooler keeps it
};

// The queue's jobs in the spooler's order; empty when it has none, or when
// the queue cannot be opened (`opened` tells which).
std::vector<JobReport> QueueJobs(std::u16string_view queue, bool& opened);
// The names of the spooler's print queues; nullopt when the spooler does not answer.
std::optional<std::vector<std::u16string>> QueueNames();

// The queue's job with this document name (the newest when there are
// several), or nullopt.
std::optional<JobReport> FindJob(std::u16string_view queue, std::u16string_view document);
// The job's status bits as words: "printing, printed".
std::string JobStatusWords(DWORD status);
// The printer's DEVICE_ID as the spooler answers it (live from the language
// monitor while the port is open); empty when there is none.
std::string QueueDeviceId(std::u16string_view queue);
