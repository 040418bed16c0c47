// The Win32 document and job calls over the spooler service.
#include <algorithm>
#include <cstring>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/spooler/JobInfoLayout.h"
#include "Platform/spooler/JobProtocol.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/SpoolerProtocol.h"
#include "Platform/spooler/Winspool.h"

namespace {

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Copies at most limit + 1 characters. A longer text arrives with limit + 1 characters instead of
// being cut to exactly limit, so it stays distinguishable from a text at the limit. Null stays
// absent.
std::optional<std::u16string> OptionalText(LPCWSTR text, size_t limit) {
    if (!text) return std::nullopt;
    size_t n = 0;
    while (n <= limit && text[n]) ++n;
    return std::u16string(text, n);
}

// One job request on the handle's connection; the reply is checked like
// any input.
template <class Request, class Reply>
DWORD Exchange(const ResolvedPrinterHandle& h, JobMessage type, Request request, Reply& reply) {
    // The handle field is filled here, so callers build requests with 0 in its place.
    request.handle = h.remote.handle;
    std::vector<uint8_t> answer;
    if (DWORD e = h.client->CallRaw(static_cast<uint16_t>(type), EncodePayload(request), answer, h.remote)) return e;
    // A reply that does not decode is reported as a failed call. A reply that decodes yields its
    // own error field, which is ERROR_SUCCESS when the service succeeded.
    if (!DecodePayload(answer, reply)) return RPC_S_CALL_FAILED;
    return reply.error;
}

DWORD Resolve(HANDLE handle, ResolvedPrinterHandle& h) {
    return ResolvePrinterHandle(handle, h) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Used for the calls that send only the handle and get back only an error code.
DWORD Simple(HANDLE hPrinter, JobMessage type) {
    ResolvedPrinterHandle h;
    if (DWORD e = Resolve(hPrinter, h)) return e;
    ErrorReply reply;
    return Exchange(h, type, PrinterHandleRequest{}, reply);
}

}  // namespace

BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    if (!IsJobLevel(Level)) return Fail(ERROR_INVALID_LEVEL);
    ResolvedPrinterHandle h;
    if (DWORD e = Resolve(hPrinter, h)) return Fail(e);
    JobReply reply;
    if (DWORD e = Exchange(h, JobMessage::eGetJob, GetJobRequest{0, JobId, Level}, reply)) return Fail(e);
    // An empty size means the job record cannot be laid out, and it is reported as a failed call.
    const auto size = JobInfoSize(Level, std::span(&reply.job, 1));
    if (!size) return Fail(RPC_S_CALL_FAILED);
    *pcbNeeded = *size;
    if (!pJob || cbBuf < *size) return Fail(ERROR_INSUFFICIENT_BUFFER);
    PackJobInfo(Level, std::span(&reply.job, 1), pJob);
    return TRUE;
}

// Returns a packed job record of the given level, or nothing. The first call only asks for the
// size, and each try allocates the last reported size. If the job grew in between, GetJobW fails
// again with the new size: for example, 300 bytes tried, 340 reported, then a 340-byte try.
std::optional<std::vector<BYTE>> ReadJobRecord(HANDLE hPrinter, DWORD JobId, DWORD Level) {
    DWORD needed = 0;
    GetJobW(hPrinter, JobId, Level, nullptr, 0, &needed);
    // A record's texts are bounded, so it cannot outgrow every read; the
    // bound on the tries only keeps a faulty spooler from holding the caller.
    for (int tries = 0; tries < 8 && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > 0; ++tries) {
        std::vector<BYTE> record(needed);
        if (GetJobW(hPrinter, JobId, Level, record.data(), needed, &needed)) return record;
    }
    // Also reached when the first call fails for any reason other than a too-small buffer.
    return std::nullopt;
}

BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
    SetJobRequest request;
    request.jobId = JobId;
    request.level = Level;
    request.command = Command;
    // Level 0 sends only the command, with no job record.
    if (Level != 0) {
        JobRecord job;
        // The record is unpacked before the handle is resolved. A null record reports
        // ERROR_INVALID_PARAMETER and an unreadable one ERROR_INVALID_LEVEL.
        if (!UnpackJobInfo(Level, pJob, job)) return Fail(pJob ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
        request.job = std::move(job);
    }
    ResolvedPrinterHandle h;
    if (DWORD e = Resolve(hPrinter, h)) return Fail(e);
    ErrorReply reply;
    if (DWORD e = Exchange(h, JobMessage::eSetJob, std::move(request), reply)) return Fail(e);
    return TRUE;
}

BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (!IsJobLevel(Level)) return Fail(ERROR_INVALID_LEVEL);
    ResolvedPrinterHandle h;
    if (DWORD e = Resolve(hPrinter, h)) return Fail(e);
    JobsReply reply;
    if (DWORD e = Exchange(h, JobMessage::eEnumJobs, EnumJobsRequest{0, FirstJob, NoJobs, Level}, reply))
        return Fail(e);
    const auto size = JobInfoSize(Level, reply.jobs);
    if (!size) return Fail(RPC_S_CALL_FAILED);
    *pcbNeeded = *size;
    // No jobs means a size of 0, which succeeds even with a null buffer.
    if (*size > 0 && (!pJob || cbBuf < *size)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (*size > 0) PackJobInfo(Level, reply.jobs, pJob);
    *pcReturned = static_cast<DWORD>(reply.jobs.size());
    return TRUE;
}

DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    if (!pDocInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DOC_INFO_1W info;
    std::memcpy(&info, pDocInfo, sizeof info);
    StartDocRequest request;
    request.level = Level;
    request.docName = OptionalText(info.pDocName, kMaxDocumentNameChars);
    request.outputFile = OptionalText(info.pOutputFile, kMaxDocumentNameChars);
    request.datatype = OptionalText(info.pDatatype, kMaxDocumentNameChars);
    ResolvedPrinterHandle h;
    JobIdReply reply;
    DWORD e = Resolve(hPrinter, h);
    // The exchange runs only if the handle resolved. Either error becomes the last error, and the
    // call returns job id 0.
    if (!e) e = Exchange(h, JobMessage::eStartDocPrinter, std::move(request), reply);
    if (e) {
        SetLastError(e);
        return 0;
    }
    return reply.jobId;
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
    if (DWORD e = Simple(hPrinter, JobMessage::eStartPagePrinter)) return Fail(e);
    return TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
    if (DWORD e = Simple(hPrinter, JobMessage::eEndPagePrinter)) return Fail(e);
    return TRUE;
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    if (!pcWritten || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
    *pcWritten = 0;
    ResolvedPrinterHandle h;
    if (DWORD e = Resolve(hPrinter, h)) return Fail(e);
    const auto* bytes = static_cast<const uint8_t*>(pBuf);
    // Large writes go in chunks that each fit one message.
    DWORD done = 0;
    // A do-while, so a zero-byte write still sends one empty message. With a chunk limit of K and
    // cbBuf of 2K + 10, three messages carry K, K and 10 bytes.
    do {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(cbBuf - done, kMaxWriteChunkBytes));
        WritePrinterRequest request;
        if (chunk) request.data.assign(bytes + done, bytes + done + chunk);
        WritePrinterReply reply;
        // A failure here still leaves in *pcWritten the bytes that earlier messages had accepted.
        if (DWORD e = Exchange(h, JobMessage::eWritePrinter, std::move(request), reply)) return Fail(e);
        // The count is capped at the chunk sent, so a reply reporting more than was sent never
        // adds more than the chunk.
        done += std::min(reply.written, chunk);
        *pcWritten = done;
        // A short write ends the loop and returns TRUE with the partial count; the rest of the
        // buffer is not sent.
        if (reply.written < chunk) break;
    } while (done < cbBuf);
    return TRUE;
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
    if (DWORD e = Simple(hPrinter, JobMessage::eEndDocPrinter)) return Fail(e);
    return TRUE;
}

BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
    if (DWORD e = Simple(hPrinter, JobMessage::eAbortPrinter)) return Fail(e);
    return TRUE;
}
