// Page accounting of one job on a port.
#include "Windows/LanguageMonitor/LmJob.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolJobs.h"
#include "Windows/LanguageMonitor/LmPort.h"
#include "Windows/RenderPlugin/JobStreamWire.h"

void LmJob::SetPageGeometry(const BYTE* block) {
    const BYTE mode = block[3];
    geometryRead = true;
    // The fields are cleared before the mode is checked, so a bad mode or a failed allocation
    // leaves pageBytes 0, BytesLeftInPage then answers 0, and the port forwards nothing of the
    // job.
    pageBytes = 0;
    pageBuffer.reset();
    if (mode > 1) return;
    // Mode 0 gives a 6,948,912-byte page with planes ending at 2,316,312, 4,632,612 and 6,948,912;
    // mode 1 gives a 5,395,548-byte page.
    const PageGeometry& g = kPageGeometries[mode];
    // A page copy is several megabytes; without the memory the job is not
    // forwarded rather than the process brought down. Only its first `fill`
    // bytes are ever read, so it is not cleared.
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[g.pageBytes]);
    if (!buffer) return;
    pageBuffer = std::move(buffer);
    pageBytes = g.pageBytes;
    planeEnds = g.planeEnds;
    sizeMode = mode;
}

// First plane whose end is at or past the bytes written: in mode 0, 2,316,312 bytes is still plane
// 0 and one byte more is plane 1; -1 only past planeEnds[2].
int LmJob::CurrentPlane() const {
    for (int plane = 0; plane < 3; ++plane)
        if (planeEnds[plane] >= bytesInPage) return plane;
    return -1;
}

DWORD LmJob::PlaneEnd(int plane) const { return plane >= 0 && plane < 3 ? planeEnds[plane] : 0; }

BOOL LmJob::AppendToPage(const BYTE* source, DWORD n) {
    if (!pageBuffer) return FALSE;
    // Bytes beyond the page are dropped from the copy without failing; fill counts only what was
    // kept.
    const DWORD room = pageBytes > fill ? pageBytes - fill : 0;
    const DWORD take = std::min(n, room);
    if (take) std::memcpy(pageBuffer.get() + fill, source, take);
    fill += take;
    return TRUE;
}

void LmJob::CountWritten(DWORD n) {
    bytesInPage += n;
    // WritePort never passes more than BytesLeftInPage, so reaching pageBytes means exactly one
    // page; the counters restart at 0 and the buffer is reused for the next page.
    if (pageBytes == 0 || bytesInPage < pageBytes) return;
    bytesInPage = 0;
    fill = 0;
    ReportPagePrinted();
}

DWORD LmJob::BytesLeftInPage() const { return pageBytes > bytesInPage ? pageBytes - bytesInPage : 0; }

void LmJob::CompletionBytes(DWORD offset, BYTE* out, DWORD n) const {
    std::memset(out, 0, n);
    // Where the page's four records lie, and what they hold.
    PageHeader page;
    page.sizeMode = sizeMode;
    std::array<BYTE, JobStream::kRecordSize> records[4];
    std::memcpy(records[0].data(), &page, sizeof page);
    // Page header at 0, cyan header right after it, magenta and yellow headers where the previous
    // plane ends.
    DWORD starts[4] = {0, JobStream::kRecordSize, planeEnds[0], planeEnds[1]};
    for (int p = 0; p < 3; ++p) {
        PlaneHeader plane;
        plane.plane = static_cast<uint8_t>(p);
        plane.SetSize(JobStream::PlaneBytesForSizeMode(sizeMode));
        std::memcpy(records[p + 1].data(), &plane, sizeof plane);
    }
    const uint64_t end = uint64_t{offset} + n;
    // Each record is clipped to the requested window: with offset starts[2]-4 and n 8, out[0..3]
    // stay zero and the magenta header's first four bytes go to out[4..7].
    for (int r = 0; r < 4; ++r) {
        const uint64_t from = std::max<uint64_t>(offset, starts[r]);
        const uint64_t to = std::min<uint64_t>(end, uint64_t{starts[r]} + JobStream::kRecordSize);
        if (from < to) std::memcpy(out + (from - offset), records[r].data() + (from - starts[r]), to - from);
    }
}

void LmJob::ReleasePage() {
    pageBuffer.reset();
    fill = 0;
}

void LmJob::Restart() {
    pageBytes = 0;
    geometryRead = false;
    bytesInPage = 0;
    fill = 0;
    pageBuffer.reset();
    pagesPrinted = 0;
    ended = false;
    endedInError = false;
    endTick = 0;
}

void LmJob::ReportPagePrinted() {
    SyncLock lock(recordLock);
    HANDLE printer = port.printerHandle();
    // The spooler's JOB_INFO_2 record is read, edited and written back under recordLock; if it
    // cannot be read, the page is not counted.
    auto record = ReadJobRecord(printer, jobId, 2);
    if (!record || record->size() < sizeof(JOB_INFO_2W)) return;
    const int printed = ++pagesPrinted;
    auto* info = reinterpret_cast<JOB_INFO_2W*>(record->data());
    info->PagesPrinted = static_cast<DWORD>(printed);
    SetJobW(printer, jobId, 2, record->data(), 0);
}
