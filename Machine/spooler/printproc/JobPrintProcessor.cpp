// The job queue's print processor.
#include "Machine/spooler/printproc/JobPrintProcessor.h"

#include <algorithm>

#include "Machine/spooler/printproc/PrintProcessor.h"

DWORD ProcessPageRecords(const JobRecord& job, std::span<const uint8_t> document, std::vector<uint8_t>& output,
                         const DriverCoreOptions& options) {
    // The output is cleared first. The sink takes only the room left under kMaxDocumentBytes and
    // returns the count taken: 10 bytes of room with 100 offered takes 10.
    output.clear();
    PrintProcessor processor(options);
    return processor.PrintDocument(job.printerName, job.jobId, document, [&output](const uint8_t* data, DWORD count) {
        const uint64_t room = kMaxDocumentBytes - std::min<uint64_t>(output.size(), kMaxDocumentBytes);
        const DWORD taken = static_cast<DWORD>(std::min<uint64_t>(count, room));
        output.insert(output.end(), data, data + taken);
        return taken;
    });
}
