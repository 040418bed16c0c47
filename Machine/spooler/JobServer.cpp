// Decode, call the job queue, encode.
#include "Machine/spooler/JobServer.h"

#include "Machine/spooler/SpoolerServer.h"
#include "Platform/spooler/SpoolerProtocol.h"

// Holds a reference only, so the queue must outlive the server.
JobServer::JobServer(JobQueue& jobs) : m_jobs(jobs) {}

std::optional<std::vector<uint8_t>> JobServer::HandleRequest(const IpcPeer& peer, uint16_t type,
                                                             std::span<const uint8_t> payload) {
    // Job requests claim no right: the handle's rights decide.
    const SpoolerCaller caller{peer.connection, !SpoolerServer::VouchedAdministrator(peer)};
    // Each case decodes the payload as its request type, calls the matching queue method, and
    // returns that method's Win32 error together with any reply fields.
    switch (static_cast<JobMessage>(type)) {
    case JobMessage::eStartDocPrinter:
        return ServeMessage<StartDocRequest>(payload, [&](const StartDocRequest& r) {
            JobIdReply reply;
            reply.error = m_jobs.StartDoc(caller, r, reply.jobId);
            return reply;
        });
    case JobMessage::eStartPagePrinter:
        return ServeMessage<PrinterHandleRequest>(
            payload, [&](const PrinterHandleRequest& r) { return ErrorReply{m_jobs.StartPage(caller, r.handle)}; });
    case JobMessage::eEndPagePrinter:
        return ServeMessage<PrinterHandleRequest>(
            payload, [&](const PrinterHandleRequest& r) { return ErrorReply{m_jobs.EndPage(caller, r.handle)}; });
    case JobMessage::eWritePrinter:
        return ServeMessage<WritePrinterRequest>(payload, [&](const WritePrinterRequest& r) {
            WritePrinterReply reply;
            reply.error = m_jobs.Write(caller, r.handle, r.data, reply.written);
            return reply;
        });
    case JobMessage::eEndDocPrinter:
        return ServeMessage<PrinterHandleRequest>(
            payload, [&](const PrinterHandleRequest& r) { return ErrorReply{m_jobs.EndDoc(caller, r.handle)}; });
    case JobMessage::eAbortPrinter:
        return ServeMessage<PrinterHandleRequest>(
            payload, [&](const PrinterHandleRequest& r) { return ErrorReply{m_jobs.Abort(caller, r.handle)}; });
    case JobMessage::eGetJob:
        return ServeMessage<GetJobRequest>(payload, [&](const GetJobRequest& r) {
            JobReply reply;
            reply.error = m_jobs.GetJob(caller, r.handle, r.jobId, r.level, reply.job);
            return reply;
        });
    case JobMessage::eSetJob:
        return ServeMessage<SetJobRequest>(payload,
                                    [&](const SetJobRequest& r) { return ErrorReply{m_jobs.SetJob(caller, r)}; });
    case JobMessage::eEnumJobs:
        return ServeMessage<EnumJobsRequest>(payload, [&](const EnumJobsRequest& r) {
            JobsReply reply;
            reply.error = m_jobs.EnumJobs(caller, r, reply.jobs);
            return reply;
        });
    }
    // A message type outside JobMessage gets no reply here.
    return std::nullopt;
}
