// The status monitor's rules.
#include "Apps/Vigilo/StatusRules.h"

#include <algorithm>
#include <limits>
#include <string>

#include "Apps/Vigilo/MonitorStrings.h"
#include "Platform/spooler/WinspoolJobs.h"

namespace {

// The other bits in the order they are tested; a later one that is set wins.
struct BitText {
    DWORD bit;
    UINT text;
};
// Order matters: JobStatusStringFor keeps the last set bit it meets, so PAUSED with SPOOLING gives
// 721, not 718.
constexpr BitText kBitTexts[] = {
    {JOB_STATUS_PAPEROUT, 1},   {JOB_STATUS_BLOCKED_DEVQ, 714}, {JOB_STATUS_DELETED, 715},
    {JOB_STATUS_DELETING, 716}, {JOB_STATUS_OFFLINE, 717},      {JOB_STATUS_PAUSED, 718},
    {JOB_STATUS_PRINTED, 719},  {JOB_STATUS_RESTART, 720},      {JOB_STATUS_SPOOLING, 721},
    {JOB_STATUS_USER_INTERVENTION, 722},
};

}  // namespace

// Tested from worst to best, so 0 is empty before any low band applies; only a 40-print pack has
// the low band, so 12 of 20 stays Ok.
RibbonState RibbonStateFor(unsigned remaining, unsigned capacity) {
    if (remaining == 0) return eRibbonEmpty;
    if (remaining <= 5) return eRibbonVeryLow;
    if (remaining <= 15 && capacity == 40) return eRibbonLow;
    return eRibbonOk;
}

// Relies on the states being consecutive 0 to 3: 1 to 2 alerts, 0 to 2 does not.
bool IsOneStepWorse(int previous, int now) { return now >= eRibbonLow && now <= eRibbonEmpty && previous == now - 1; }

bool IsLowForPrinting(unsigned remaining, unsigned capacity) {
    return remaining <= 5 || (remaining <= 15 && capacity == 40);
}

JobProgress ComputeJobProgress(DWORD printed, DWORD totalPages, int copies, bool collate) {
    JobProgress p;
    if (copies <= 0 || totalPages == 0 || printed == 0) return p;
    const uint64_t n = printed, t = totalPages, c = static_cast<uint64_t>(copies);
    if (collate) {
        // Collated copies run one after another: n = 4 of 3 pages is copy 2, page 1.
        p.copy = static_cast<DWORD>((n - 1) / t + 1);
        p.page = static_cast<DWORD>(n % t ? n % t : t);
    } else {
        // Uncollated, each page comes c times: n = 3 with c = 2 is page 2, copy 1.
        p.copy = static_cast<DWORD>(n % c ? n % c : c);
        p.page = static_cast<DWORD>((n - 1) / c + 1);
    }
    // Both factors are below 2^32, so their product and 100 * n fit in 64 bits; t and c are
    // non-zero here.
    const uint64_t percentage = 100 * n / (t * c);
    p.percentage = static_cast<DWORD>(std::min<uint64_t>(percentage, std::numeric_limits<int32_t>::max()));
    return p;
}

DWORD PagesPrintedToShow(DWORD reported, DWORD status, DWORD totalPages, int copies) {
    // Only a job reported printed and without error is replaced by its full count.
    if (!(status & JOB_STATUS_PRINTED) || (status & JOB_STATUS_ERROR) || totalPages == 0 || copies <= 0) return reported;
    const uint64_t all = uint64_t{totalPages} * static_cast<uint64_t>(copies);
    return static_cast<DWORD>(std::min<uint64_t>(all, std::numeric_limits<DWORD>::max()));
}

UINT JobStatusStringFor(DWORD status) {
    if (status & JOB_STATUS_ERROR) return kStatusErrorString;
    if (status & JOB_STATUS_PRINTING) return kStatusPrintingString;
    UINT text = kStatusNoJobString;
    for (const auto& b : kBitTexts)
        if (status & b.bit) text = b.text;
    return text;
}

bool ContainsAny(std::u16string_view text, std::span<const std::u16string> needles) {
    for (const auto& needle : needles)
        if (!needle.empty() && text.find(needle) != std::u16string_view::npos) return true;
    return false;
}
