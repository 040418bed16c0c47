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
    const BYTE sizeMode = block[3];
    geometryRead = true;
    pageBytes = 0;
    pageBuffer.reset();
    if (sizeMode > 1) return;
    const PageGeometry& g = kPageGeometries[sizeMode];
    // A page copy is several megabytes; without the memory the job is not
    // forwarded rather than the process brought down.
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[g.pageBytes]());
    if (!buffer) return;
    pageBuffer = std::move(buffer);
    pageBytes = g.pageBytes;
    planeEnds = g.planeEnds;
}

int LmJob::CurrentPlane() const {
    for (int plane = 0; plane < 3; ++plane)
        if (planeEnds[plane] >= bytesInPage) return plane;
    return -1;
}

DWORD LmJob::PlaneEnd(int plane) const { return plane >= 0 && plane < 3 ? planeEnds[plane] : 0; }

BOOL LmJob::AppendToPage(const BYTE* source, DWORD n) {
    if (!pageBuffer) return FALSE;
    const DWORD room = pageBytes > fill ? pageBytes - fill : 0;
    const DWORD take = std::min(n, room);
    if (take) std::memcpy(pageBuffer.get() + fill, source, take);
    fill += take;
    return TRUE;
}

void LmJob::CountWritten(DWORD n) {
    bytesInPage += n;
    if (pageBytes == 0 || bytesInPage < pageBytes) return;
    bytesInPage = 0;
    fill = 0;
    std::memset(pageBuffer.get(), 0, pageBytes);
    ReportPagePrinted();
}

DWORD LmJob::BytesLeftInPage() const { return pageBytes > bytesInPage ? pageBytes - bytesInPage : 0; }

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
    HANDLE printer = port.printerHandle();
    DWORD needed = 0;
    GetJobW(printer, jobId, 2, nullptr, 0, &needed);
    if (needed < sizeof(JOB_INFO_2W)) return;
    std::vector<BYTE> record(needed);
    if (!GetJobW(printer, jobId, 2, record.data(), needed, &needed)) return;
    const int printed = ++pagesPrinted;
    auto* info = reinterpret_cast<JOB_INFO_2W*>(record.data());
    info->PagesPrinted = static_cast<DWORD>(printed);
    SetJobW(printer, jobId, 2, record.data(), 0);
}
