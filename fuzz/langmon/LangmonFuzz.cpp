// Status packets and job-stream block sequences through the language
// monitor's accounting, and the same bytes through the printer's stream
// reader. Checks, op by op:
//  - a packet with a bad state code changes nothing; masked bits never show;
//  - the port is paused exactly while the stored error is a recoverable one
//    (a recoverable error that turns into another error, or clears, ends it);
//  - the spooler's job messages and the device service's messages decode
//    any bytes without harm (they come from other processes);
//  - a write never crosses the end of a page copy, each write is kept in the
//    page copy where the page so far ends, and the pad at the end of a
//    document reaches exactly the end of the current plane.
// Writes are views of a fixed source, never copies: a run costs what the
// monitor's own accounting costs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Machine/devices/printer/JobStreamChecker.h"
#include "Machine/devices/service/DeviceProtocol.h"
#include "Platform/spooler/JobProtocol.h"
#include "Platform/spooler/SpoolerProtocol.h"
#include "Windows/LanguageMonitor/LmJob.h"
#include "Windows/LanguageMonitor/LmPort.h"
#include "Windows/LanguageMonitor/PrinterStatus.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Source bytes for writes, one copy for each size mode (byte 3 of a job's
// first block, which the input chooses); every block of a job starts at the
// beginning of its job's copy.
constexpr size_t kSourceBytes = 1 << 20;
const uint8_t* Source(uint8_t sizeMode) {
    static const auto sources = [] {
        std::array<std::vector<uint8_t>, 4> copies;
        std::vector<uint8_t> b(kSourceBytes);
        uint32_t x = 12345;
        for (auto& v : b) v = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
        for (uint8_t mode = 0; mode < copies.size(); ++mode) {
            copies[mode] = b;
            copies[mode][3] = mode;
        }
        return copies;
    }();
    return sources[sizeMode].data();
}

// The poller's reaction as far as the port's pause goes.
struct PauseModel {
    PrinterStatus stored;
    bool paused = false;

    void Take(const PrinterStatus& now) {
        const StatusChange c = ClassifyStatus(stored, now);
        if (c.errorCleared && IsRecoverableError(stored.errorFlags)) paused = false;
        if (c.errorBegan) paused = IsRecoverableError(now.errorFlags);
        stored = now;
        Check(paused == (stored.errorFlags != 0 && IsRecoverableError(stored.errorFlags)));
    }
};

}  // namespace

template <class M, class Decoder>
void DecodeAs(std::span<const uint8_t> bytes, Decoder decode) {
    M m;
    if (decode(bytes, m)) {
        // What decoded encodes back to the same bytes.
        IpcWriter w;
        Encode(w, m);
        Check(w.bytes().size() == bytes.size() && std::memcmp(w.bytes().data(), bytes.data(), bytes.size()) == 0);
    }
}

void DecodeMessages(std::span<const uint8_t> bytes) {
    auto job = [](std::span<const uint8_t> b, auto& m) { return DecodePayload(b, m); };
    DecodeAs<StartDocRequest>(bytes, job);
    DecodeAs<WritePrinterRequest>(bytes, job);
    DecodeAs<GetJobRequest>(bytes, job);
    DecodeAs<SetJobRequest>(bytes, job);
    DecodeAs<EnumJobsRequest>(bytes, job);
    DecodeAs<JobReply>(bytes, job);
    DecodeAs<JobsReply>(bytes, job);
    auto device = [](std::span<const uint8_t> b, auto& m) { return DecodePayload(b, m); };
    DecodeAs<OpenDeviceRequest>(bytes, device);
    DecodeAs<BulkOutRequest>(bytes, device);
    DecodeAs<ControlRequest>(bytes, device);
    DecodeAs<TransferReply>(bytes, device);
    DecodeAs<PrinterShowReply>(bytes, device);
    DecodeAs<DeviceListReply>(bytes, device);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeMessages(std::span(data, size));
    Printer::JobStreamChecker reader;
    reader.Feed(std::span(data, size));

    LmPort port;
    auto job = std::make_unique<LmJob>(port, 1);
    uint8_t sizeMode = 0;  // of the job's source copy
    PauseModel pause;
    uint64_t written = 0;
    size_t i = 0;
    while (i < size) {
        const uint8_t op = data[i++] % 3;
        if (op == 0) {
            if (size - i < kStatusPacketSize) break;
            const auto status = DecodeStatusPacket(std::span(data + i, kStatusPacketSize));
            Check(status.has_value() == IsValidStateCode(data[i] & kStateMask));
            if (status) {
                Check((status->errorFlags & ~kErrorFlagMask) == 0);
                pause.Take(*status);
            }
            i += kStatusPacketSize;
        } else if (op == 1) {
            if (size - i < 3) break;
            const DWORD n = (DWORD{data[i]} | DWORD{data[i + 1]} << 8 | DWORD(data[i + 2] & 0x0F) << 16) + 1;
            i += 3;
            if (job->pageBytes == 0 && n >= 12) {
                // The first block's header byte 3 is the input's.
                if (i < size) sizeMode = data[i++] % 4;
                job->SetPageGeometry(Source(sizeMode));
                Check(job->pageBytes == 0 || sizeMode <= 1);
            }
            const uint8_t* block = Source(sizeMode);
            const DWORD limited = std::min(n, job->BytesLeftInPage());
            Check(job->pageBytes == 0 ? limited == 0 : job->bytesInPage + limited <= job->pageBytes);
            if (limited == 0) continue;
            const DWORD kept = job->fill;
            Check(job->AppendToPage(block, limited) == TRUE);
            // The write went in where the page so far ended.
            Check(job->fill == kept + limited);
            Check(std::memcmp(job->pageBuffer.get() + kept, block, limited) == 0);
            const DWORD before = job->bytesInPage;
            job->CountWritten(limited);
            written += limited;
            if (before + limited == job->pageBytes) Check(job->bytesInPage == 0 && job->fill == 0);
            Check(job->fill == job->bytesInPage);
            Check(written % job->pageBytes == job->bytesInPage);
        } else {
            // End of document: the pad completes the current plane.
            if (job->pageBytes && job->bytesInPage > 0) {
                const int plane = job->CurrentPlane();
                Check(plane >= 0 && plane < 3);
                const DWORD end = job->PlaneEnd(plane);
                Check(end >= job->bytesInPage && end <= job->pageBytes);
                Check(plane == 0 || job->PlaneEnd(plane - 1) < job->bytesInPage);
            }
            job = std::make_unique<LmJob>(port, 1);
            sizeMode = 0;
            written = 0;
        }
    }
    return 0;
}
