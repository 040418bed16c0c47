// The status monitor's rules as tables: ribbon states and their alerts, job
// progress (wrap and divide-by-zero guards included) and status texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Apps/Vigilo/StatusRules.h"
#include "Platform/spooler/WinspoolJobs.h"

namespace {

TEST(StatusRules, RibbonStateByPrintsLeftAndPack) {
    const struct {
        unsigned remaining, capacity;
        RibbonState state;
    } cases[] = {
        {40, 40, eRibbonOk},   {16, 40, eRibbonOk},      {15, 40, eRibbonLow},     {6, 40, eRibbonLow},
        {5, 40, eRibbonVeryLow}, {1, 40, eRibbonVeryLow}, {0, 40, eRibbonEmpty},
        // Smaller packs go from fine straight to very low.
        {15, 20, eRibbonOk},   {6, 20, eRibbonOk},       {5, 20, eRibbonVeryLow},  {6, 10, eRibbonOk},
        // Without a known capacity the counts still decide.
        {0, 0, eRibbonEmpty},  {3, 0, eRibbonVeryLow},   {12, 0, eRibbonOk},
        // A count above the pack (or a negative one read as 16 bits).
        {65535, 40, eRibbonOk},
    };
    for (const auto& c : cases) EXPECT_EQ(RibbonStateFor(c.remaining, c.capacity), c.state) << c.remaining << "/" << c.capacity;
}

TEST(StatusRules, TheAlertComesOnlyWithAOneStepWorsening) {
    const struct {
        int previous, now;
        bool alert;
    } cases[] = {
        {0, 1, true},  {1, 2, true},  {2, 3, true},
        {0, 2, false}, {0, 3, false}, {1, 3, false},  // jumps
        {1, 1, false}, {3, 3, false},                 // no change
        {3, 0, false}, {2, 1, false},                 // better: a new pack
        {-1, 0, false}, {3, 4, false},                // values no state has
    };
    for (const auto& c : cases) EXPECT_EQ(IsOneStepWorse(c.previous, c.now), c.alert) << c.previous << "->" << c.now;
}

TEST(StatusRules, LowForThePrintTimeAlert) {
    EXPECT_TRUE(IsLowForPrinting(5, 20));
    EXPECT_FALSE(IsLowForPrinting(6, 20));
    EXPECT_TRUE(IsLowForPrinting(15, 40));
    EXPECT_FALSE(IsLowForPrinting(16, 40));
    EXPECT_TRUE(IsLowForPrinting(4, 0));  // the capacity may be unknown
    EXPECT_FALSE(IsLowForPrinting(12, 0));
}

TEST(StatusRules, PageCopyAndPercentage) {
    const struct {
        DWORD printed, total;
        int copies;
        bool collate;
        JobProgress expected;
    } cases[] = {
        {3, 3, 2, false, {2, 1, 50}},  // three pages, two copies, not collated
        {4, 3, 2, true, {1, 2, 66}},   // collated
        {6, 3, 2, true, {3, 2, 100}},
        {2, 3, 2, false, {1, 2, 33}},
        {0, 3, 1, false, {1, 1, 0}},   // nothing printed yet
        {5, 0, 1, false, {1, 1, 0}},   // the spooler does not know the pages
        {5, 3, 0, false, {1, 1, 0}},   // a DEVMODE without copies
        {5, 3, -3, true, {1, 1, 0}},   // or with a negative count
        {7, 3, 1, false, {7, 1, 233}},  // more printed than the job holds: not limited to 100
        // T x C would wrap to 0 in 32 bits: 2^18 pages times 2^14 copies.
        {100, 262144, 16384, false, {1, 100, 0}},
        // 100 x n would wrap in 32 bits.
        {4000000000u, 4000000000u, 1, false, {4000000000u, 1, 100}},
    };
    for (const auto& c : cases) {
        const JobProgress p = ComputeJobProgress(c.printed, c.total, c.copies, c.collate);
        EXPECT_EQ(p.page, c.expected.page) << c.printed << "/" << c.total << "x" << c.copies;
        EXPECT_EQ(p.copy, c.expected.copy) << c.printed << "/" << c.total << "x" << c.copies;
        EXPECT_EQ(p.percentage, c.expected.percentage) << c.printed << "/" << c.total << "x" << c.copies;
    }
    // The percentage stays a positive 32-bit number for the texts.
    EXPECT_EQ(ComputeJobProgress(4000000000u, 1, 1, false).percentage, 0x7FFFFFFFu);
}

TEST(StatusRules, AJobReportedPrintedShowsAllItsPages) {
    const struct {
        DWORD reported, status, total;
        int copies;
        DWORD shown;
    } cases[] = {
        // The language monitor answers 0 once the job is no longer its current one.
        {0, JOB_STATUS_PRINTED, 1, 1, 1},
        {0, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE, 3, 2, 6},
        {2, JOB_STATUS_PRINTED, 3, 1, 3},
        // While it prints, what the monitor answered stands.
        {0, JOB_STATUS_PRINTING, 3, 1, 0},
        {2, JOB_STATUS_PRINTING, 3, 2, 2},
        {1, 0, 3, 1, 1},
        // A failed job printed what it printed.
        {1, JOB_STATUS_PRINTED | JOB_STATUS_ERROR, 3, 1, 1},
        // Without pages or copies there is nothing to count.
        {0, JOB_STATUS_PRINTED, 0, 1, 0},
        {0, JOB_STATUS_PRINTED, 3, 0, 0},
        {0, JOB_STATUS_PRINTED, 4000000000u, 4, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PagesPrintedToShow(c.reported, c.status, c.total, c.copies), c.shown)
            << c.reported << " " << c.status << " " << c.total << "x" << c.copies;
    // All pages printed is the last page of the last copy, 100 percent.
    const JobProgress done = ComputeJobProgress(PagesPrintedToShow(0, JOB_STATUS_PRINTED, 3, 2), 3, 2, false);
    EXPECT_EQ(done.page, 3u);
    EXPECT_EQ(done.copy, 2u);
    EXPECT_EQ(done.percentage, 100u);
}

TEST(StatusRules, StatusBitsToText) {
    const struct {
        DWORD bits;
        UINT text;
    } cases[] = {
        {0, 711},
        {JOB_STATUS_ERROR | JOB_STATUS_PRINTING, 712},
        {JOB_STATUS_PRINTING, 713},
        {JOB_STATUS_PAPEROUT, 1},
        {JOB_STATUS_PAUSED | JOB_STATUS_SPOOLING, 721},  // the last one tested wins
        {JOB_STATUS_PAPEROUT | JOB_STATUS_USER_INTERVENTION, 722},
        {JOB_STATUS_BLOCKED_DEVQ, 714}, {JOB_STATUS_DELETED, 715},  {JOB_STATUS_DELETING, 716},
        {JOB_STATUS_OFFLINE, 717},      {JOB_STATUS_PAUSED, 718},   {JOB_STATUS_PRINTED, 719},
        {JOB_STATUS_RESTART, 720},      {JOB_STATUS_COMPLETE, 711},
    };
    for (const auto& c : cases) EXPECT_EQ(JobStatusStringFor(c.bits), c.text) << c.bits;
}

TEST(StatusRules, AnEmptyNeedleMatchesNothing) {
    const std::vector<std::u16string> needles = {u"", u"Out of paper"};
    EXPECT_TRUE(ContainsAny(u"Printer: Out of paper - load paper", needles));
    EXPECT_FALSE(ContainsAny(u"Printing", needles));
    EXPECT_FALSE(ContainsAny(u"out of paper", needles));  // exact case
    EXPECT_FALSE(ContainsAny(u"anything", std::vector<std::u16string>{u""}));
}

}  // namespace
