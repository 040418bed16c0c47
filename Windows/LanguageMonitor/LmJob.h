// One spooler job as the language monitor follows it on a port: the page
// geometry learnt from the job's first block, the bytes of the page copy in
// progress with a copy of them for a re-send, and the pages printed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "Platform/base/WinTypes.h"
#include "Windows/LanguageMonitor/SyncObjects.h"

class LmPort;

// Where the planes of a page copy end, for the two size modes of the job stream.
struct PageGeometry {
    DWORD pageBytes;
    std::array<DWORD, 3> planeEnds;  // cyan, magenta, yellow
};
inline constexpr PageGeometry kPageGeometries[] = {
    {6'948'912, {2'316'312, 4'632'612, 6'948'912}},
    {5'395'548, {1'798'524, 3'597'036, 5'395'548}},
};

class LmJob {
public:
    LmJob(LmPort& owner, DWORD id) : port(owner), jobId(id) {}
    LmJob(const LmJob&) = delete;
    LmJob& operator=(const LmJob&) = delete;

    // The data path's accounting. These run on the spooler thread that
    // writes the job; nothing else touches the page fields.

    // Reads the size mode from byte 3 of the job's first block (at least 12
    // bytes). Size mode 0 or 1 gives the page geometry and a page buffer
    // (of which only the first `fill` bytes, the page so far, are read);
    // any other value, or a buffer that cannot be had, leaves the job
    // without geometry, and nothing of it is forwarded.
    void SetPageGeometry(const BYTE* block);
    // The plane (0 cyan, 1 magenta, 2 yellow) the page's written bytes end
    // in, or -1 past the yellow block.
    int CurrentPlane() const;
    DWORD PlaneEnd(int plane) const;
    // Keeps `n` bytes just written in the page buffer; FALSE without one.
    BOOL AppendToPage(const BYTE* source, DWORD n);
    // Counts `n` bytes the port accepted; a completed page copy starts the
    // next one and is reported printed.
    void CountWritten(DWORD n);
    DWORD BytesLeftInPage() const;
    // The page's bytes from `offset` on, `n` of them, as an unfinished page
    // is completed: page and plane headers as the geometry gives them,
    // zeros for plane data. A cut inside a header thus still leaves a
    // stream the printer can read.
    void CompletionBytes(DWORD offset, BYTE* out, DWORD n) const;
    // The document ended: its page can no longer be sent again, so the
    // page copy goes.
    void ReleasePage();
    // The job starts again from its first byte (a restarted job): the
    // geometry is learnt anew and the page count begins again.
    void Restart();
    // The completed page copy goes into the spooler's job record.
    void ReportPagePrinted();

    // Held across each read and write-back of the spooler's record of the
    // job: the poller's status texts and the data path's page counts would
    // otherwise write back stale copies over each other.
    mutable CriticalSection recordLock;

    LmPort& port;
    const DWORD jobId;
    // Set under the port lock; read by the poller's housekeeping under it.
    std::atomic<DWORD> startTick{0};
    std::atomic<DWORD> endTick{0};
    std::atomic<bool> ended{false};         // endTick is set
    std::atomic<bool> endedInError{false};  // the document ended while a recoverable error was shown
    // The page fields belong to the data path (the spooler thread writing
    // the job): nothing else touches them.
    DWORD pageBytes = 0;
    uint8_t sizeMode = 0;
    // The first block of at least 12 bytes was read for the geometry: the
    // job's geometry is fixed by it, found or not.
    bool geometryRead = false;
    DWORD bytesInPage = 0;
    std::array<DWORD, 3> planeEnds{};
    // The printer error shown on the job, 0 for none (poller thread).
    std::atomic<uint16_t> errorCode{0};
    std::unique_ptr<BYTE[]> pageBuffer;
    DWORD fill = 0;
    // Page copies completed; read by live queries from any thread.
    std::atomic<int> pagesPrinted{0};
};
