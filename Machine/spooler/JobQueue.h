// The spooler's jobs: documents that clients submit on printer handles, the
// job records that the printer's monitor and the status programs read and
// change, and the queue each printer's port prints from (MonitorHost).
// Thread-safe, no sockets; JobServer puts it behind the spooler's socket.
//
// A job's status is what the printer's monitor last set (SetJobW) together
// with the bits the queue keeps itself: SPOOLING while its document is
// being written, PAUSED, DELETING, RESTART.
//
// Documents are spooled to files (SpoolFolder.h) within the folder's quota.
// A job whose document is whole is kept there with its shadow, so that a
// queue started after the service ended (or was killed) on the same folder
// has the job again, queued to print from its first byte; a job whose
// document was still being written is gone then.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Machine/spooler/SpoolFolder.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/spooler/JobProtocol.h"

struct SpoolSettings {
    std::filesystem::path folder = SpoolFolder::MachineFolder();
    uint64_t quotaBytes = SpoolFolder::kDefaultQuotaBytes;
};

class JobQueue {
public:
    // The service resolves handles; it must outlive the queue. The jobs
    // kept in the spool folder for printers the service has are queued
    // again; the folder's other files go.
    explicit JobQueue(SpoolerService& service, SpoolSettings spool = {});
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // --- Requests of clients. Each returns a Win32 error code. ---
    DWORD StartDoc(const SpoolerCaller& caller, const StartDocRequest& request, DWORD& jobId);
    DWORD StartPage(const SpoolerCaller& caller, uint64_t handle);
    DWORD EndPage(const SpoolerCaller& caller, uint64_t handle);
    DWORD Write(const SpoolerCaller& caller, uint64_t handle, std::span<const uint8_t> data, DWORD& written);
    DWORD EndDoc(const SpoolerCaller& caller, uint64_t handle);
    DWORD Abort(const SpoolerCaller& caller, uint64_t handle);
    DWORD GetJob(const SpoolerCaller& caller, uint64_t handle, DWORD jobId, DWORD level, JobRecord& job);
    DWORD SetJob(const SpoolerCaller& caller, const SetJobRequest& request);
    DWORD EnumJobs(const SpoolerCaller& caller, const EnumJobsRequest& request, std::vector<JobRecord>& jobs);
    // A printer handle closed: a document it was writing is complete as written.
    void HandleClosed(uint64_t handle);

    // --- Documents the spooler turns into the printer's bytes first. ---

    // Accepts documents of `datatype` (compared without regard to case) and,
    // once one is complete, turns it with `processor` (called without a lock
    // held) into the bytes the printer's port prints. Until then the job does
    // not print. A document the processor refuses is deleted, and the EndDoc
    // that completed it answers the processor's error. Set before clients come.
    using DocumentProcessor =
        std::function<DWORD(const JobRecord& job, std::span<const uint8_t> document, std::vector<uint8_t>& output)>;
    void SetDocumentProcessor(std::u16string datatype, DocumentProcessor processor);

    // --- The printing side (the monitor host of the printer's port). ---

    // Told, without a lock held, that jobs of the printer (folded name) changed.
    using ChangeListener = std::function<void(const std::u16string& printerKey)>;
    void SetChangeListener(ChangeListener listener);
    static std::u16string PrinterKey(std::u16string_view printer);

    // The first job of the printer that may print (queued, not paused, not
    // being deleted), now marked printing; nullopt for none.
    struct PrintJob {
        DWORD jobId = 0;
        std::u16string document;
    };
    std::optional<PrintJob> TakeNextJob(std::u16string_view printer);

    // What the printing side should do with a job it prints.
    enum class Next { eData, eWait, eEnd, eDelete, eRestart, ePause, eFailed };
    // Copies up to `max` bytes from `offset` into `out` (eData), or says why
    // there are none: eWait (more is being spooled), eEnd (all sent),
    // eDelete, eRestart (print again from byte 0), ePause, eFailed (its
    // document cannot be read).
    Next ReadJob(DWORD jobId, uint64_t offset, size_t max, std::vector<uint8_t>& out);
    void RestartTaken(DWORD jobId);
    enum class Outcome { ePrinted, eFailed, eDeleted };
    // The printing side is done with the job. A printed job stays listed
    // until its monitor says its last page left the printer; a failed one
    // until it is deleted; a deleted one goes at once.
    void FinishJob(DWORD jobId, Outcome outcome);
    // Told, without a lock held, of every status a job's record was given
    // through SetJobW (its status text and bits as the monitor set them).
    using StatusObserver = std::function<void(DWORD jobId, DWORD status, const std::optional<std::u16string>& text)>;
    void SetStatusObserver(StatusObserver observer);
    // Told, on the caller's thread and without a lock held, of every read
    // (GetJob) and write (SetJob with a record) of a job's record, after it
    // happened and before the caller hears of it: lets a test hold a caller
    // between reading a record and writing it back.
    enum class RecordAccess { eRead, eWrite };
    using RecordHook = std::function<void(DWORD jobId, DWORD level, RecordAccess access)>;
    void SetRecordHook(RecordHook hook);
    // A printer was deleted: its jobs go with it, printed or not. Call it
    // once the printer's port no longer prints.
    void PrinterDeleted(std::u16string_view printer);

    // Bytes of all documents kept now, and what they may take together.
    uint64_t BytesKept() const;
    uint64_t SpoolQuota() const { return m_spool.Quota(); }
    size_t JobCount() const;

private:
    enum class State { eQueued, ePrinting, ePrinted, eFailed };
    struct Job {
        JobRecord info;            // texts, DEVMODE, counters; status is composed on reading
        std::u16string printerKey;
        uint64_t handle = 0;       // the handle that submitted it, while its document is open
        uint64_t session = 0;
        bool standardUser = false; // submitted by a standard user
        uint64_t bytes = 0;        // of its document, in the spool folder
        bool spooling = true;
        bool paused = false;
        bool deleting = false;
        bool restart = false;
        bool ejected = false;      // the monitor saw its last page out before the port finished with it
        State state = State::eQueued;
        DWORD monitorStatus = 0;
        uint64_t printStartMs = 0;
        bool processed = true;     // false: the processor has yet to make its bytes
    };

    JobRecord Record(const Job& job, DWORD position) const;
    // Runs the document processor on a complete job.
    DWORD Process(DWORD jobId);
    Job* Find(DWORD jobId);
    // The open document of a handle the caller holds.
    DWORD OpenDocument(const SpoolerCaller& caller, uint64_t handle, Job*& job);
    // Removes the job and its spool files.
    void Remove(DWORD jobId);
    // Writes the shadow of a job whose document is whole (the lock held).
    // A shadow that cannot be written costs the job only its restart.
    void SaveShadow(const Job& job);
    // The jobs a service before this one left in the spool folder.
    void Restore();
    void Changed(const std::u16string& printerKey);

    SpoolerService& m_service;
    SpoolFolder m_spool;
    mutable std::mutex m_mutex;
    std::map<DWORD, std::unique_ptr<Job>> m_jobs;   // by id: queue order, as ids only grow
    std::map<uint64_t, DWORD> m_documents;          // handle -> job of its open document
    DWORD m_nextJobId = 1;
    ChangeListener m_listener;
    StatusObserver m_statusObserver;
    RecordHook m_recordHook;
    std::u16string m_processedType;   // set before clients come
    DocumentProcessor m_processor;
};
