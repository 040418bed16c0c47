// The product's print queue on the spooler.
#include "Machine/tool/PrintQueue.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/spooler/PrinterHandle.h"
#include "Platform/spooler/Winspool.h"

// Adds the product's queue with its port and driver. An existing queue counts as success with
// `added` false, so a second call returns ERROR_SUCCESS.
DWORD InstallPrintQueue(bool& added) {
    added = false;
    std::u16string name(kQueueName), port(kQueuePort), driver(kQueueDriver);
    PRINTER_INFO_2W info{};
    // The info holds pointers into these local strings, which live until AddPrinterW returns.
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!h) {
        const DWORD error = GetLastError();
        return error == ERROR_PRINTER_ALREADY_EXISTS ? ERROR_SUCCESS : error;
    }
    ClosePrinter(h);
    added = true;
    return ERROR_SUCCESS;
}

std::vector<JobReport> QueueJobs(std::u16string_view queue, bool& opened) {
    std::vector<JobReport> jobs;
    PrinterHandle printer(queue, PRINTER_ACCESS_USE);
    opened = printer.get() != nullptr;
    if (!opened) return jobs;
    DWORD needed = 0, returned = 0;
    // The first call passes no buffer and only asks for the byte size, for up to 64 jobs from the
    // first position. A zero size means no jobs.
    EnumJobsW(printer.get(), 0, 64, 2, nullptr, 0, &needed, &returned);
    if (needed == 0) return jobs;
    std::vector<BYTE> buffer(needed);
    if (!EnumJobsW(printer.get(), 0, 64, 2, buffer.data(), needed, &needed, &returned)) return jobs;
    for (DWORD i = 0; i < returned; ++i) {
        JOB_INFO_2W job;
        // Each entry is copied out of the byte buffer with memcpy. Its string pointers point into
        // `buffer`, so they are read inside this loop while it is alive.
        std::memcpy(&job, buffer.data() + i * sizeof job, sizeof job);
        JobReport r;
        r.jobId = job.JobId;
        if (job.pDocument) r.document = WideView(job.pDocument);
        r.status = job.Status;
        if (job.pStatus) r.statusText = WideView(job.pStatus);
        r.pagesPrinted = job.PagesPrinted;
        r.totalPages = job.TotalPages;
        r.bytes = job.Size;
        if (job.pUserName) r.user = WideView(job.pUserName);
        r.submitted = job.Submitted;
        jobs.push_back(std::move(r));
    }
    return jobs;
}

std::optional<JobReport> FindJob(std::u16string_view queue, std::u16string_view document) {
    bool opened = false;
    std::optional<JobReport> found;
    for (auto& job : QueueJobs(queue, opened))
        if (job.document == document && (!found || found->jobId < job.jobId)) found = std::move(job);
    return found;
}

std::optional<std::vector<std::u16string>> QueueNames() {
    DWORD needed = 0, returned = 0;
    // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER. Any other failure means
    // the spooler cannot be asked and gives nullopt, unlike the empty list returned when there are
    // no queues.
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    std::vector<std::u16string> names;
    if (needed == 0) return names;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned)) return std::nullopt;
    for (DWORD i = 0; i < returned; ++i) {
        PRINTER_INFO_2W info;
        std::memcpy(&info, buffer.data() + i * sizeof info, sizeof info);
        if (info.pPrinterName) names.emplace_back(WideView(info.pPrinterName));
    }
    return names;
}

std::string JobStatusWords(DWORD status) {
    static constexpr struct {
        DWORD bit;
        const char* word;
    } kWords[] = {
        {JOB_STATUS_PAUSED, "paused"},     {JOB_STATUS_ERROR, "error"},
        {JOB_STATUS_DELETING, "deleting"}, {JOB_STATUS_SPOOLING, "spooling"},
        {JOB_STATUS_PRINTING, "printing"}, {JOB_STATUS_OFFLINE, "offline"},
        {JOB_STATUS_PAPEROUT, "paper out"}, {JOB_STATUS_PRINTED, "printed"},
        {JOB_STATUS_DELETED, "deleted"},   {JOB_STATUS_BLOCKED_DEVQ, "blocked"},
        {JOB_STATUS_USER_INTERVENTION, "needs the user"}, {JOB_STATUS_RESTART, "restarting"},
        {JOB_STATUS_COMPLETE, "complete"},
    };
    std::string words;
    for (const auto& w : kWords)
        if (status & w.bit) words += (words.empty() ? "" : ", ") + std::string(w.word);
    // Bits are named in table order and joined with ", ": PRINTING with PRINTED gives "printing,
    // printed". A status with none of these bits gives "queued".
    return words.empty() ? "queued" : words;
}

std::string QueueDeviceId(std::u16string_view queue) {
    PrinterHandle printer(queue, PRINTER_ACCESS_USE);
    if (!printer.get()) return {};
    WCHAR text[1024] = {};
    DWORD type = 0, needed = 0;
    // One WCHAR is kept out of the size passed, so the zeroed buffer always ends in a null.
    if (GetPrinterDataW(printer.get(), u"DEVICE_ID", &type, reinterpret_cast<BYTE*>(text), sizeof text - sizeof(WCHAR),
                        &needed) != ERROR_SUCCESS)
        return {};
    // `needed` is in bytes, and the count is capped at 1023 characters. Trailing nulls stored in
    // the value are then dropped. A missing queue or value gives an empty string.
    const size_t chars = std::min<size_t>(needed / sizeof(WCHAR), 1023);
    std::u16string id(text, chars);
    while (!id.empty() && id.back() == 0) id.pop_back();
    return Utf16ToUtf8(id);
}
