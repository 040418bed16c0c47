// Documents, job records and the print queue of the machine's spooler.
#include "Machine/spooler/JobQueue.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "Platform/base/Clock.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/spooler/Winspool.h"

namespace {

// Status bits the queue owns and composes itself. SetJob strips them from a record's status before
// keeping it as monitorStatus or passing it to the status observer, so a monitor cannot pause,
// delete, restart or complete a job by writing its status.
constexpr DWORD kQueueBits = JOB_STATUS_PAUSED | JOB_STATUS_DELETING | JOB_STATUS_SPOOLING | JOB_STATUS_DELETED |
                             JOB_STATUS_RESTART | JOB_STATUS_COMPLETE;
// The datatype every job records unless it is the processed type. A request with no datatype, or
// an empty one, is spooled as RAW as well.
constexpr char16_t kRaw[] = u"RAW";
constexpr DWORD kErrorInvalidDatatype = 1804;  // ERROR_INVALID_DATATYPE

// The current UTC time as eight 16-bit fields in the order year, month, day of week, day, hour,
// minute, second, millisecond. The milliseconds come from the epoch count modulo 1000, since
// std::tm holds only whole seconds.
std::array<uint16_t, 8> SubmittedNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return {static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint16_t>(tm.tm_mon + 1),
            static_cast<uint16_t>(tm.tm_wday),        static_cast<uint16_t>(tm.tm_mday),
            static_cast<uint16_t>(tm.tm_hour),        static_cast<uint16_t>(tm.tm_min),
            static_cast<uint16_t>(tm.tm_sec),         static_cast<uint16_t>(ms)};
}

std::u16string MachineName() {
    char host[256] = {};
    // One byte less than the buffer is passed, so the zeroed last byte keeps the name terminated
    // even if gethostname truncates it.
    if (gethostname(host, sizeof host - 1) != 0) return u"\\\\localhost";
    return u"\\\\" + Utf8ToUtf16(host);
}

}  // namespace

// The spool folder is opened first because Restore, run here, reads its kept jobs.
JobQueue::JobQueue(SpoolerService& service, SpoolSettings spool)
    : m_service(service), m_spool(std::move(spool.folder), spool.quotaBytes) {
    Restore();
}

// EnumPrinters is called before the mutex is taken, so the service is never called with the
// queue's lock held.
void JobQueue::Restore() {
    std::vector<PrinterRecord> printers;
    m_service.EnumPrinters(SpoolerCaller{}, PRINTER_ENUM_LOCAL, std::nullopt, 2, printers);
    std::map<std::u16string, size_t> jobsOf;
    for (const auto& p : printers) jobsOf[PrinterKey(p.name)] = 0;
    std::lock_guard lock(m_mutex);
    for (auto& kept : m_spool.Recover()) {
        JobShadow& shadow = kept.shadow;
        const DWORD id = shadow.info.jobId;
        const std::u16string key = PrinterKey(shadow.info.printerName);
        auto printer = jobsOf.find(key);
        // A kept job whose printer no longer exists, or whose printer already has
        // kMaxJobsPerPrinter restored jobs, loses its spool files instead of being queued.
        if (printer == jobsOf.end() || printer->second >= kMaxJobsPerPrinter) {
            m_spool.Remove(id);
            continue;
        }
        ++printer->second;
        auto job = std::make_unique<Job>();
        job->info = std::move(shadow.info);
        // What a monitor said of an earlier try at printing it is past.
        job->info.statusText.reset();
        job->info.pagesPrinted = 0;
        job->printerKey = key;
        job->standardUser = shadow.standardUser;
        job->paused = shadow.paused;
        job->bytes = kept.bytes;
        // The state keeps its default of eQueued, so a restored job prints again from byte 0.
        // Bumping m_nextJobId past every restored id keeps new ids growing, which keeps m_jobs in
        // queue order.
        job->spooling = false;
        m_jobs[id] = std::move(job);
        m_nextJobId = std::max(m_nextJobId, id + 1);
    }
}

// Nothing is written while the document is still being written, or while the spool file still
// holds input the processor has not turned into printer bytes. The write's result is ignored, as
// the header allows.
void JobQueue::SaveShadow(const Job& job) {
    if (job.spooling || !job.processed) return;
    JobShadow shadow{job.info, job.standardUser, job.paused, job.state == State::ePrinted};
    shadow.info.statusText.reset();
    (void)m_spool.WriteShadow(shadow);
}

JobQueue::~JobQueue() = default;

// Folds each UTF-16 unit to upper case, so names differing only in case share one queue and one
// change notice.
std::u16string JobQueue::PrinterKey(std::u16string_view printer) {
    std::u16string key(printer);
    for (auto& c : key) c = FoldUpper(c);
    return key;
}

void JobQueue::SetChangeListener(ChangeListener listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void JobQueue::SetStatusObserver(StatusObserver observer) {
    std::lock_guard lock(m_mutex);
    m_statusObserver = std::move(observer);
}

void JobQueue::SetRecordHook(RecordHook hook) {
    std::lock_guard lock(m_mutex);
    m_recordHook = std::move(hook);
}

// Must be called without m_mutex held, since it locks the non-recursive mutex itself. The listener
// is copied under the lock and called outside it, so it may call back into the queue.
void JobQueue::Changed(const std::u16string& printerKey) {
    // Watchers of the printer hear of every change of its jobs.
    m_service.PostPrinterChange(printerKey, PRINTER_CHANGE_SET_JOB);
    ChangeListener listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (listener) listener(printerKey);
}

// Callers hold m_mutex. The pointer is valid only until Remove erases the job.
JobQueue::Job* JobQueue::Find(DWORD jobId) {
    auto it = m_jobs.find(jobId);
    return it == m_jobs.end() ? nullptr : it->second.get();
}

// Also drops the handle's open-document entry, so a later Write or EndDoc on that handle gets
// ERROR_SPL_NO_STARTDOC rather than reaching a missing job.
void JobQueue::Remove(DWORD jobId) {
    auto it = m_jobs.find(jobId);
    if (it == m_jobs.end()) return;
    if (it->second->handle) m_documents.erase(it->second->handle);
    m_jobs.erase(it);
    m_spool.Remove(jobId);
}

// Builds the reported status from the monitor's last bits plus the queue's own flags. Size is
// clamped to 32 bits, so a 5 GiB document reports 0xFFFFFFFF. Time is the milliseconds elapsed
// since TakeNextJob, and only while printing.
JobRecord JobQueue::Record(const Job& job, DWORD position) const {
    JobRecord r = job.info;
    r.status = job.monitorStatus;
    if (job.spooling) r.status |= JOB_STATUS_SPOOLING;
    if (job.paused) r.status |= JOB_STATUS_PAUSED;
    if (job.deleting) r.status |= JOB_STATUS_DELETING;
    if (job.restart) r.status |= JOB_STATUS_RESTART;
    if (job.state == State::eFailed) r.status |= JOB_STATUS_ERROR;
    r.position = position;
    r.size = static_cast<DWORD>(std::min<uint64_t>(job.bytes, 0xFFFFFFFFu));
    if (job.state == State::ePrinting) r.time = static_cast<DWORD>(CurrentClock().NowMs() - job.printStartMs);
    return r;
}

DWORD JobQueue::StartDoc(const SpoolerCaller& caller, const StartDocRequest& request, DWORD& jobId) {
    jobId = 0;
    if (request.level != 1) return ERROR_INVALID_LEVEL;
    // Documents go to the printer's port; a file instead is not offered.
    if (request.outputFile && !request.outputFile->empty()) return ERROR_INVALID_PARAMETER;
    // The processed type matches only once SetDocumentProcessor has set it, because an empty
    // m_processedType never matches.
    const bool toProcess = request.datatype && !m_processedType.empty() &&
                           EqualsNoCase(*request.datatype, m_processedType);
    if (request.datatype && !request.datatype->empty() && !EqualsNoCase(*request.datatype, kRaw) && !toProcess)
        return kErrorInvalidDatatype;
    if (request.docName && request.docName->size() > kMaxDocumentNameChars) return ERROR_INVALID_PARAMETER;
    SpoolerService::HandleDescription h;
    if (DWORD e = m_service.DescribeHandle(caller, request.handle, h)) return e;
    const std::u16string key = PrinterKey(h.printer.name);
    {
        std::lock_guard lock(m_mutex);
        // A handle holds at most one open document. A second StartDoc before EndDoc or Abort is
        // refused.
        if (m_documents.contains(request.handle)) return ERROR_INVALID_PRINTER_STATE;
        size_t ofPrinter = 0;
        for (const auto& [id, job] : m_jobs)
            if (job->printerKey == key) ++ofPrinter;
        if (ofPrinter >= kMaxJobsPerPrinter) return ERROR_NOT_ENOUGH_MEMORY;
        // The spool file is created before the id is taken, so a failed Create does not consume an
        // id.
        if (DWORD e = m_spool.Create(m_nextJobId)) return e;
        auto job = std::make_unique<Job>();
        job->printerKey = key;
        job->handle = request.handle;
        job->session = caller.session;
        JobRecord& r = job->info;
        r.jobId = m_nextJobId++;
        r.printerName = h.printer.name;
        r.machineName = MachineName();
        // The submitter is the user who opened the handle.
        job->standardUser = h.standardUser;
        r.userName = h.standardUser ? u"User" : u"Administrator";
        r.document = request.docName.value_or(u"");
        r.notifyName = r.userName;
        r.datatype = toProcess ? m_processedType : kRaw;
        // A job of the processed type cannot print until Process succeeds. TakeNextJob skips it
        // while processed is false.
        job->processed = !toProcess;
        r.printProcessor = h.printer.printProcessor;
        r.parameters = h.printer.parameters;
        r.driverName = h.printer.driverName;
        // The handle's own DEVMODE wins over the printer's default. A zero default priority falls
        // back to DEF_PRIORITY.
        r.devMode = h.defaults.devMode.empty() ? h.printer.devMode : h.defaults.devMode;
        r.priority = h.printer.defaultPriority ? h.printer.defaultPriority : DEF_PRIORITY;
        r.startTime = h.printer.startTime;
        r.untilTime = h.printer.untilTime;
        r.submitted = SubmittedNow();
        jobId = r.jobId;
        m_documents[request.handle] = jobId;
        m_jobs[jobId] = std::move(job);
    }
    Changed(key);
    return ERROR_SUCCESS;
}

// Callers hold m_mutex. A handle with no open document gives ERROR_SPL_NO_STARTDOC. The same
// handle value used from another session gives ERROR_INVALID_HANDLE.
DWORD JobQueue::OpenDocument(const SpoolerCaller& caller, uint64_t handle, Job*& job) {
    auto it = m_documents.find(handle);
    if (it == m_documents.end()) return ERROR_SPL_NO_STARTDOC;
    job = Find(it->second);
    if (!job || job->session != caller.session) return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

DWORD JobQueue::StartPage(const SpoolerCaller& caller, uint64_t handle) {
    std::lock_guard lock(m_mutex);
    Job* job = nullptr;
    if (DWORD e = OpenDocument(caller, handle, job)) return e;
    ++job->info.totalPages;
    return ERROR_SUCCESS;
}

DWORD JobQueue::EndPage(const SpoolerCaller& caller, uint64_t handle) {
    std::lock_guard lock(m_mutex);
    Job* job = nullptr;
    // Only checks that the caller owns the open document. Pages are counted in StartPage.
    return OpenDocument(caller, handle, job);
}

DWORD JobQueue::Write(const SpoolerCaller& caller, uint64_t handle, std::span<const uint8_t> data, DWORD& written) {
    written = 0;
    // The chunk-size check needs no lock, so it is done before the mutex is taken.
    if (data.size() > kMaxWriteChunkBytes) return ERROR_INVALID_PARAMETER;
    std::u16string key;
    {
        std::lock_guard lock(m_mutex);
        Job* job = nullptr;
        if (DWORD e = OpenDocument(caller, handle, job)) return e;
        if (job->deleting) return ERROR_PRINT_CANCELLED;
        // The limit applies to the document's bytes so far plus this chunk. bytes grows only after
        // Append succeeds, so it always matches what ReadJob may read from the spool file.
        if (job->bytes + data.size() > kMaxDocumentBytes) return ERROR_DISK_FULL;
        if (DWORD e = m_spool.Append(job->info.jobId, data)) return e;
        job->bytes += data.size();
        written = static_cast<DWORD>(data.size());
        key = job->printerKey;
    }
    // A change is posted after every chunk, so watchers see the size grow. A port already printing
    // this RAW job waits for the new bytes via eWait.
    Changed(key);
    return ERROR_SUCCESS;
}

DWORD JobQueue::EndDoc(const SpoolerCaller& caller, uint64_t handle) {
    std::u16string key;
    DWORD toProcess = 0;
    {
        std::lock_guard lock(m_mutex);
        Job* job = nullptr;
        if (DWORD e = OpenDocument(caller, handle, job)) return e;
        // The handle stops being mapped to the job, so the job now counts as whole. For a RAW job
        // SaveShadow writes its shadow here; an unprocessed job is skipped until Process succeeds.
        job->spooling = false;
        job->handle = 0;
        m_documents.erase(handle);
        key = job->printerKey;
        if (!job->processed) toProcess = job->info.jobId;
        SaveShadow(*job);
    }
    // Process posts the change itself, and its error becomes EndDoc's answer.
    if (toProcess) return Process(toProcess);
    Changed(key);
    return ERROR_SUCCESS;
}

void JobQueue::SetDocumentProcessor(std::u16string datatype, DocumentProcessor processor) {
    std::lock_guard lock(m_mutex);
    m_processedType = std::move(datatype);
    m_processor = std::move(processor);
}

// The processor and a snapshot of the record are taken under the lock. The processor then runs
// unlocked on the mapped spool file, so the job may be deleted or its printer removed meanwhile.
DWORD JobQueue::Process(DWORD jobId) {
    DocumentProcessor processor;
    JobRecord record;
    {
        std::lock_guard lock(m_mutex);
        Job* job = Find(jobId);
        if (!job) return ERROR_PRINT_CANCELLED;
        processor = m_processor;
        record = Record(*job, 0);
    }
    // The document is read from its spool file where it lies; only the
    // processor's output is held in memory, until it takes the file's place.
    std::vector<uint8_t> output;
    // Stays ERROR_READ_FAULT if the spool file cannot be mapped. With no processor set, the error
    // is kErrorInvalidDatatype.
    DWORD error = ERROR_READ_FAULT;
    if (const auto document = m_spool.Map(jobId))
        error = processor ? processor(record, document->bytes(), output) : kErrorInvalidDatatype;
    std::u16string key;
    {
        std::lock_guard lock(m_mutex);
        Job* job = Find(jobId);
        // The job vanished while the processor ran. Its error wins, or else the job is reported
        // cancelled.
        if (!job) return error ? error : ERROR_PRINT_CANCELLED;
        key = job->printerKey;
        if (!error && !job->deleting) error = m_spool.Replace(jobId, output);
        // On any failure, or if the job was marked for deletion meanwhile, the job and its files
        // go. Otherwise the processed output now stands as the document.
        if (error || job->deleting) {
            Remove(jobId);
        } else {
            job->bytes = output.size();
            job->processed = true;
            SaveShadow(*job);
        }
    }
    Changed(key);
    return error;
}

DWORD JobQueue::Abort(const SpoolerCaller& caller, uint64_t handle) {
    std::u16string key;
    {
        std::lock_guard lock(m_mutex);
        Job* job = nullptr;
        if (DWORD e = OpenDocument(caller, handle, job)) return e;
        key = job->printerKey;
        m_documents.erase(handle);
        job->handle = 0;
        job->spooling = false;
        // A job the port is printing is only marked. Its next ReadJob returns eDelete, and
        // FinishJob then removes it.
        if (job->state == State::ePrinting) job->deleting = true;
        else Remove(job->info.jobId);
    }
    Changed(key);
    return ERROR_SUCCESS;
}

// Takes no caller, so no session is checked. It completes the document exactly as EndDoc does, but
// Process's error has no one to receive it. If the job is already gone, key stays empty and no
// change is posted.
void JobQueue::HandleClosed(uint64_t handle) {
    std::u16string key;
    DWORD toProcess = 0;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_documents.find(handle);
        if (it == m_documents.end()) return;
        if (Job* job = Find(it->second)) {
            job->spooling = false;
            job->handle = 0;
            key = job->printerKey;
            if (!job->processed) toProcess = job->info.jobId;
            SaveShadow(*job);
        }
        m_documents.erase(it);
    }
    if (toProcess) Process(toProcess);
    else if (!key.empty()) Changed(key);
}

DWORD JobQueue::GetJob(const SpoolerCaller& caller, uint64_t handle, DWORD jobId, DWORD level, JobRecord& out) {
    if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
    SpoolerService::HandleDescription h;
    if (DWORD e = m_service.DescribeHandle(caller, handle, h)) return e;
    const std::u16string key = PrinterKey(h.printer.name);
    RecordHook hook;
    {
        std::lock_guard lock(m_mutex);
        DWORD position = 0;
        // Position is the job's 1-based rank among its printer's jobs in id order. For jobs 3, 7
        // and 9 of one printer, job 7 has position 2.
        auto it = m_jobs.begin();
        for (; it != m_jobs.end(); ++it) {
            if (it->second->printerKey != key) continue;
            ++position;
            if (it->first == jobId) break;
        }
        // A job on another printer is not visible through this handle.
        if (it == m_jobs.end()) return ERROR_INVALID_PARAMETER;
        out = Record(*it->second, position);
        hook = m_recordHook;
    }
    // The hook runs after the lock is released, so a test hook may block without stalling the
    // queue.
    if (hook) hook(jobId, level, RecordAccess::eRead);
    return ERROR_SUCCESS;
}

DWORD JobQueue::EnumJobs(const SpoolerCaller& caller, const EnumJobsRequest& request, std::vector<JobRecord>& out) {
    out.clear();
    if (request.level != 1 && request.level != 2) return ERROR_INVALID_LEVEL;
    SpoolerService::HandleDescription h;
    if (DWORD e = m_service.DescribeHandle(caller, request.handle, h)) return e;
    const std::u16string key = PrinterKey(h.printer.name);
    std::lock_guard lock(m_mutex);
    DWORD position = 0;
    for (const auto& [id, job] : m_jobs) {
        if (job->printerKey != key) continue;
        ++position;
        // firstJob counts jobs to skip and noJobs caps the result. With four jobs, firstJob 1 and
        // noJobs 2 return positions 2 and 3.
        if (position <= request.firstJob) continue;
        if (out.size() >= request.noJobs) break;
        out.push_back(Record(*job, position));
    }
    return ERROR_SUCCESS;
}

DWORD JobQueue::SetJob(const SpoolerCaller& caller, const SetJobRequest& request) {
    SpoolerService::HandleDescription h;
    if (DWORD e = m_service.DescribeHandle(caller, request.handle, h)) return e;
    const bool administer = (h.access & PRINTER_ACCESS_ADMINISTER) != 0;
    const std::u16string key = PrinterKey(h.printer.name);
    StatusObserver observer;
    RecordHook hook;
    {
        std::lock_guard lock(m_mutex);
        // The observer and hook are only taken when a record is written. A level-0 call is a bare
        // command.
        if (request.level != 0) {
            observer = m_statusObserver;
            hook = m_recordHook;
        }
        Job* job = Find(request.jobId);
        if (!job || job->printerKey != key) return ERROR_INVALID_PARAMETER;
        if (request.level > 2) return ERROR_INVALID_LEVEL;
        if (request.level != 0 && !request.job) return ERROR_INVALID_PARAMETER;
        // A job is administered by the printer's administrators and by the
        // user who submitted it, whichever of that user's processes asks;
        // every command and every record written needs that right.
        const bool submitter = job->standardUser == h.standardUser;
        if (!administer && !submitter) return ERROR_ACCESS_DENIED;
        if (request.level != 0) {
            const JobRecord& r = *request.job;
            if (r.statusText && r.statusText->size() > kMaxJobStatusChars) return ERROR_INVALID_PARAMETER;
            job->info.statusText = r.statusText;
            // Record fields are applied before the command is checked, so they stay written even
            // when the command is then refused.
            job->monitorStatus = r.status & ~kQueueBits;
            // A priority below MIN_PRIORITY leaves the old one, and one above MAX_PRIORITY is
            // clamped. With the usual 1 to 99 range, 0 keeps the old priority and 150 becomes 99.
            job->info.priority = r.priority < MIN_PRIORITY ? job->info.priority : std::min(r.priority, MAX_PRIORITY);
            job->info.pagesPrinted = r.pagesPrinted;
        }
        switch (request.command) {
        case 0: break;
        case JOB_CONTROL_PAUSE:
            job->paused = true;
            SaveShadow(*job);
            break;
        case JOB_CONTROL_RESUME:
            job->paused = false;
            SaveShadow(*job);
            break;
        case JOB_CONTROL_CANCEL:
        case JOB_CONTROL_DELETE:
            // A printing job is only marked, as in Abort. Any other job and its files go now, and
            // job must not be touched after Remove.
            if (job->state == State::ePrinting) {
                job->deleting = true;
            } else {
                Remove(request.jobId);
            }
            break;
        case JOB_CONTROL_RESTART:
            // While printing, the port learns of the restart through ReadJob's eRestart and then
            // calls RestartTaken. A printed or failed job simply queues again.
            if (job->state == State::ePrinting) job->restart = true;
            else if (job->state != State::eQueued) job->state = State::eQueued;
            job->info.pagesPrinted = 0;
            SaveShadow(*job);
            break;
        case JOB_CONTROL_SENT_TO_PRINTER:
        case JOB_CONTROL_LAST_PAGE_EJECTED:
            // The monitor's word that the job has left the printer.
            if (!administer) return ERROR_ACCESS_DENIED;
            // During printing the flag makes FinishJob remove the job instead of keeping it as
            // printed. A printed job goes now. Queued and failed jobs are left as they are.
            if (job->state == State::ePrinting) job->ejected = true;
            else if (job->state == State::ePrinted && !job->spooling) Remove(request.jobId);
            break;
        default: return ERROR_INVALID_PARAMETER;
        }
    }
    // Observer, hook and Changed all run after the lock is released.
    if (observer && request.job) observer(request.jobId, request.job->status & ~kQueueBits, request.job->statusText);
    if (hook) hook(request.jobId, request.level, RecordAccess::eWrite);
    Changed(key);
    return ERROR_SUCCESS;
}

// Scans in id order, so the oldest eligible job prints first. A RAW job still being spooled may be
// taken; its reader then waits with eWait.
std::optional<JobQueue::PrintJob> JobQueue::TakeNextJob(std::u16string_view printer) {
    const std::u16string key = PrinterKey(printer);
    std::lock_guard lock(m_mutex);
    for (auto& [id, job] : m_jobs) {
        if (job->printerKey != key || job->state != State::eQueued || job->paused || job->deleting ||
            !job->processed)
            continue;
        job->state = State::ePrinting;
        job->monitorStatus = JOB_STATUS_PRINTING;
        job->printStartMs = CurrentClock().NowMs();
        return PrintJob{id, job->info.document};
    }
    return std::nullopt;
}

JobQueue::Next JobQueue::ReadJob(DWORD jobId, uint64_t offset, size_t max, std::vector<uint8_t>& out) {
    out.clear();
    std::lock_guard lock(m_mutex);
    Job* job = Find(jobId);
    // Delete is checked before restart, and restart before pause, so a cancelled job never prints
    // another byte.
    if (!job || job->deleting) return Next::eDelete;
    if (job->restart) return Next::eRestart;
    if (job->paused) return Next::ePause;
    if (offset < job->bytes) {
        // For example, with 10000 bytes, offset 8192 and max 4096, n is 1808. A short read counts
        // as a failure.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(max, job->bytes - offset));
        if (m_spool.Read(jobId, offset, n, out) != ERROR_SUCCESS || out.size() != n) {
            out.clear();
            return Next::eFailed;
        }
        return Next::eData;
    }
    return job->spooling ? Next::eWait : Next::eEnd;
}

// The port calls this after acting on eRestart. Counters and monitor text are reset, and the job
// reads as printing from byte 0 again.
void JobQueue::RestartTaken(DWORD jobId) {
    std::lock_guard lock(m_mutex);
    if (Job* job = Find(jobId)) {
        job->restart = false;
        job->info.pagesPrinted = 0;
        job->info.statusText.reset();
        job->monitorStatus = JOB_STATUS_PRINTING;
    }
}

void JobQueue::FinishJob(DWORD jobId, Outcome outcome) {
    std::u16string key;
    {
        std::lock_guard lock(m_mutex);
        Job* job = Find(jobId);
        if (!job) return;
        key = job->printerKey;
        // A deletion requested during printing wins over the port's outcome.
        if (outcome == Outcome::eDeleted || job->deleting) {
            Remove(jobId);
        } else if (outcome == Outcome::eFailed) {
            job->state = State::eFailed;
            // A failed job stays listed with ERROR set and its PRINTING and PRINTED bits cleared,
            // until someone deletes or restarts it.
            job->monitorStatus = (job->monitorStatus & ~(JOB_STATUS_PRINTING | JOB_STATUS_PRINTED)) | JOB_STATUS_ERROR;
        } else if (job->ejected) {
            Remove(jobId);
        } else {
            job->state = State::ePrinted;
            // The shadow now records the job as printed.
            SaveShadow(*job);
        }
    }
    Changed(key);
}

void JobQueue::PrinterDeleted(std::u16string_view printer) {
    const std::u16string key = PrinterKey(printer);
    {
        std::lock_guard lock(m_mutex);
        std::vector<DWORD> gone;
        // Ids are collected first because Remove erases from m_jobs, which would break the loop's
        // iterators.
        for (const auto& [id, job] : m_jobs)
            if (job->printerKey == key) gone.push_back(id);
        for (DWORD id : gone) Remove(id);
    }
    // Posted even when the printer had no jobs.
    Changed(key);
}

uint64_t JobQueue::BytesKept() const { return m_spool.BytesUsed(); }

size_t JobQueue::JobCount() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}
