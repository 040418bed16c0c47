// The status monitor's rules, apart from any window: the ribbon state of the
// print pack, the alerts it raises, a job's page, copy and percentage from
// the pages printed, and the status text a job's bits give.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "Platform/base/WinTypes.h"

// Stored in the printer's driver data as RIBBON_STATE.
enum RibbonState : int { eRibbonOk = 0, eRibbonLow = 1, eRibbonVeryLow = 2, eRibbonEmpty = 3 };

// 3 with no prints left; 2 with 1 to 5; 1 with 6 to 15 of a 40-print pack; else 0.
RibbonState RibbonStateFor(unsigned remaining, unsigned capacity);

// The poll's alert: the state went down by exactly one step (0 to 1, 1 to 2, 2 to 3).
bool IsOneStepWorse(int previous, int now);

// The alert while a job prints: the pack is low (5 or fewer prints, or 15
// or fewer of a 40-print pack), whatever the capacity is known to be.
bool IsLowForPrinting(unsigned remaining, unsigned capacity);

// Which page of which copy the printer is on, and how far the job is.
struct JobProgress {
    DWORD page = 1;
    DWORD copy = 1;
    DWORD percentage = 0;  // not limited to 100
};

// From n pages printed of a job of `totalPages` pages and `copies` copies,
// collated or not. Nothing is counted unless all three are above zero; the
// percentage is worked out in 64 bits, so no page or copy count can make it
// wrap or divide by zero, and is held below 2^31 for the texts.
JobProgress ComputeJobProgress(DWORD printed, DWORD totalPages, int copies, bool collate);

// The pages a job shows as printed: all of them (its pages times its copies)
// once the spooler reports it printed, since the language monitor answers
// the pages printed only while the job is its current one; else the count
// it answered (`reported`).
DWORD PagesPrintedToShow(DWORD reported, DWORD status, DWORD totalPages, int copies);

// The language string a job's status bits show when the job has no text:
// 712 for an error, 713 while printing, else the last of the other bits
// that is set in the order the monitor tests them, or 711 with none.
UINT JobStatusStringFor(DWORD status);

// Whether `text` holds any of `needles` (an empty needle never counts).
bool ContainsAny(std::u16string_view text, std::span<const std::u16string> needles);
