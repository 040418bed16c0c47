// The print path end to end on real threads and the manual clock: a client
// submits documents, the monitor host prints them through QRNLM.dll and the
// USB port monitor to the simulated printer, which checks what it gets.
#include "Machine/spooler/MonitorHost.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "Machine/spooler/PrintPathFixture.h"

namespace {

using namespace PrintPath;
using Printer::ExpectedPage;
using Printer::MakePage;
using Printer::TimelineStep;
namespace Flags = Printer::Flags;
using When = TimelineStep::When;
using Action = TimelineStep::Action;

constexpr uint64_t kSmallPage = 5'395'548;
constexpr uint64_t kFullPage = 6'948'912;

// Every status text and bit combination a job showed while the test ran.
struct Seen {
    std::set<std::u16string> texts;
    std::set<DWORD> statuses;
    DWORD maxPagesPrinted = 0;
};

struct MonitorHostTest : ::testing::Test {
    // The machine's threads report into `seen` until they stop: the machine
    // is declared last so that it goes first.
    Seen seen;
    std::mutex seenMutex;
    std::unique_ptr<Machine> m = std::make_unique<Machine>();

    void Watch(DWORD job) {
        m->jobs->SetStatusObserver([this, job](DWORD id, DWORD status, const std::optional<std::u16string>& text) {
            if (id != job) return;
            std::lock_guard lock(seenMutex);
            seen.statuses.insert(status);
            if (text) seen.texts.insert(*text);
        });
        m->onStep = [this, job] {
            std::lock_guard lock(seenMutex);
            if (auto v = m->Job(job)) {
                if (v->text) seen.texts.insert(*v->text);
                seen.statuses.insert(v->status);
                seen.maxPagesPrinted = std::max(seen.maxPagesPrinted, v->pagesPrinted);
            }
        };
    }
    bool SawText(uint16_t number) {
        std::lock_guard lock(seenMutex);
        return seen.texts.contains(Text(number));
    }
    bool SawStatus(DWORD status) {
        std::lock_guard lock(seenMutex);
        return seen.statuses.contains(status);
    }
    DWORD MaxPagesPrinted() {
        std::lock_guard lock(seenMutex);
        return seen.maxPagesPrinted;
    }
    bool Gone(DWORD job) { return !m->Job(job).has_value(); }
    // Printed, and not in the middle of a restart (whose end of the earlier
    // run shows printed for a moment).
    bool Printed(DWORD job) {
        auto v = m->Job(job);
        return !v || ((v->status & JOB_STATUS_PRINTED) && !(v->status & JOB_STATUS_RESTART));
    }
};

TEST_F(MonitorHostTest, CleanJobOfPagesAndCopiesCountsEveryPage) {
    ASSERT_EQ(m->attachError, 0u);
    const auto a = MakePage(0, 1), b = MakePage(0, 2);
    const DWORD job = m->Submit({a, a, b, b});
    ASSERT_NE(job, 0u);
    Watch(job);
    ASSERT_TRUE(m->RunUntil([&] { return Printed(job); }));
    const auto v = m->Job(job);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->pagesPrinted, 4u);
    EXPECT_EQ(v->totalPages, 4u);
    EXPECT_FALSE(v->text) << "the printed status carries no text";
    // The monitor drops the finished record within 10 s, and with it the job.
    ASSERT_TRUE(m->RunUntil([&] { return Gone(job); }, 20'000));

    const auto pages = m->printer->Pages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0], ExpectedPage(a));
    EXPECT_EQ(pages[1], ExpectedPage(a));
    EXPECT_EQ(pages[2], ExpectedPage(b));
    EXPECT_EQ(pages[3], ExpectedPage(b));
    EXPECT_EQ(m->printer->BytesTaken(), 4 * kFullPage);
    EXPECT_EQ(m->printer->Documents(), 0) << "a document that ends at a page end gets no end block";
    EXPECT_TRUE(m->printer->Rejections().empty());
    EXPECT_EQ(MaxPagesPrinted(), 4u);
    EXPECT_EQ(m->host->Stats(kPrinterName)->failures, 0u);
}

TEST_F(MonitorHostTest, BusyPrinterHoldsDataBackAndResumes) {
    m->printer->SetTimeline({{When::eNow, 0, Action::eBusy, 0}, {When::eAfterMs, 5'000, Action::eIdle, 0}});
    const auto a = MakePage(1, 3);
    const DWORD job = m->Submit({a});
    Watch(job);
    ASSERT_TRUE(m->RunUntil([&] { return SawText(30); }));
    EXPECT_EQ(m->printer->BytesTaken(), 0u);
    ASSERT_TRUE(m->RunUntil([&] { return Printed(job); }));
    EXPECT_TRUE(SawText(19)) << "the job shows printing once the printer is free";
    EXPECT_GT(m->host->Stats(kPrinterName)->heldBack, 10u);
    ASSERT_EQ(m->printer->PagesComplete(), 1u);
    EXPECT_EQ(m->printer->Pages()[0], ExpectedPage(a));
}

TEST_F(MonitorHostTest, RecoverableErrorMidPageResendsThePageOnce) {
    const auto a = MakePage(1, 4), b = MakePage(1, 5), c = MakePage(1, 6);
    // Paper runs out a million bytes into the second page, and is refilled
    // three seconds later.
    m->printer->SetTimeline({{When::eAtByte, kSmallPage + 1'000'000, Action::eError, Flags::kPaperOut},
                             {When::eAfterMs, 3'000, Action::eClearError, 0}});
    const DWORD job = m->Submit({a, b, c});
    Watch(job);
    ASSERT_TRUE(m->RunUntil([&] { return Printed(job); }));

    EXPECT_TRUE(SawText(1));
    EXPECT_TRUE(SawStatus(JOB_STATUS_PAPEROUT));
    EXPECT_TRUE(SawText(19));
    EXPECT_EQ(m->printer->PagesDropped(), 1);
    // Every page exactly once, in order, as sent.
    const auto pages = m->printer->Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], ExpectedPage(a));
    EXPECT_EQ(pages[1], ExpectedPage(b));
    EXPECT_EQ(pages[2], ExpectedPage(c));
    EXPECT_TRUE(m->printer->Rejections().empty());
    // The re-sent part came twice over the wire; nothing else did.
    EXPECT_EQ(m->printer->BytesTaken(), 3 * kSmallPage + 1'000'000);
    EXPECT_EQ(m->Job(job)->pagesPrinted, 3u);
}

TEST_F(MonitorHostTest, FailedWriteThatAcceptedBytesKeepsThemForTheResend) {
    // The port takes 20,000 bytes of a write and fails it just as the paper
    // runs out at that point; the kept page must still hold those bytes.
    const auto a = MakePage(1, 7), b = MakePage(1, 8);
    m->printer->SetTimeline({{When::eAtByte, kSmallPage + 2 * 65'536 + 20'000, Action::eError, Flags::kRibbonOut},
                             {When::eAfterMs, 2'000, Action::eClearError, 0}});
    const DWORD job = m->Submit({a, b});
    Watch(job);
    ASSERT_TRUE(m->RunUntil([&] { return Printed(job); }));
    EXPECT_TRUE(SawText(4));
    const auto pages = m->printer->Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1], ExpectedPage(b));
    EXPECT_TRUE(m->printer->Rejections().empty());
    EXPECT_GE(m->host->Stats(kPrinterName)->failures, 1u);
}

TEST_F(MonitorHostTest, FatalErrorAbandonsTheJobWithItsText) {
    const auto a = MakePage(1, 9), b = MakePage(1, 10);
    m->printer->SetTimeline({{When::eAtByte, kSmallPage + 500'000, Action::eError, Flags::kMechanical}});
    const DWORD job = m->Submit({a, b});
    Watch(job);
    ASSERT_TRUE(m->RunUntil([&] {
        auto v = m->Job(job);
        return v && (v->status & JOB_STATUS_ERROR) && v->text == Text(5);
    }));
    // The rest of the job is held back: nothing more reaches the printer.
    const uint64_t taken = m->printer->BytesTaken();
    m->RunUntil([] { return false; }, 3'000);
    EXPECT_EQ(m->printer->BytesTaken(), taken);
    ASSERT_EQ(m->printer->PagesComplete(), 1u);

    // Deleted, it goes; the printer repaired, the next job prints.
    ASSERT_TRUE(SetJobW(m->client, job, 0, nullptr, JOB_CONTROL_DELETE));
    ASSERT_TRUE(m->RunUntil([&] { return Gone(job); }));
    m->printer->ClearError();
    const DWORD next = m->Submit({b});
    ASSERT_TRUE(m->RunUntil([&] { return Printed(next); }));
    ASSERT_EQ(m->printer->PagesComplete(), 2u);
    EXPECT_EQ(m->printer->Pages().back(), ExpectedPage(b));
}

TEST_F(MonitorHostTest, RecoverableErrorTurningFatalDoesNotLeaveThePortPaused) {
    const auto a = MakePage(1, 11), b = MakePage(1, 12);
    m->printer->SetTimeline({{When::eAtByte, 800'000, Action::eError, Flags::kPaperJam},
                             {When::eAfterMs, 2'000, Action::eError, Flags::kHeadFault},
                             {When::eAfterMs, 2'000, Action::eClearError, 0}});
    const DWORD job = m->Submit({a});
    ASSERT_TRUE(m->RunUntil([&] {
        auto v = m->Job(job);
        return v && (v->status & JOB_STATUS_ERROR) && m->printer->ErrorFlags() == 0;
    }));
    ASSERT_TRUE(SetJobW(m->client, job, 0, nullptr, JOB_CONTROL_DELETE));
    ASSERT_TRUE(m->RunUntil([&] { return Gone(job); }));
    const DWORD next = m->Submit({b});
    ASSERT_TRUE(m->RunUntil([&] { return Printed(next); }, 30'000));
    ASSERT_EQ(m->printer->PagesComplete(), 1u);
    EXPECT_EQ(m->printer->Pages().back(), ExpectedPage(b));
}

TEST_F(MonitorHostTest, DocumentCutShortIsPaddedAndClosed) {
    const auto a = MakePage(1, 13), b = MakePage(1, 14);
    const DWORD job = m->StartDoc();
    m->WritePage(a);
    // The second page stops in its magenta plane.
    m->WritePage(b, 2'500'000);
    EndDocPrinter(m->client);
    ASSERT_TRUE(m->RunUntil([&] { return Printed(job) && m->printer->Documents() == 1; }));
    const auto pages = m->printer->Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], ExpectedPage(a));
    EXPECT_EQ(pages[1].planes, 2) << "the magenta plane was completed with zeros";
    EXPECT_EQ(pages[1].planeHash[0], ExpectedPage(b).planeHash[0]);
    EXPECT_TRUE(m->printer->Rejections().empty());
    // Zeros up to the end of the magenta block, then the 12-byte end block.
    EXPECT_EQ(m->printer->BytesTaken(), kSmallPage + 3'597'036 + 12);
    // A clean job after it still reads right.
    const DWORD next = m->Submit({a});
    ASSERT_TRUE(m->RunUntil([&] { return Printed(next); }));
    EXPECT_EQ(m->printer->Pages().back(), ExpectedPage(a, 1));
}

TEST_F(MonitorHostTest, PrinterUnpluggedMidJobFailsTheJobAndTheNextPrints) {
    const auto a = MakePage(1, 15), b = MakePage(1, 16);
    m->printer->SetTimeline({{When::eAtByte, kSmallPage + 300'000, Action::eUnplug, 0}});
    const DWORD job = m->Submit({a, b});
    ASSERT_TRUE(m->RunUntil([&] {
        auto v = m->Job(job);
        return v && (v->status & JOB_STATUS_ERROR) && !(v->status & JOB_STATUS_PRINTED);
    }));
    m->printer->Plug();
    const DWORD next = m->Submit({b});
    ASSERT_TRUE(m->RunUntil([&] { return Printed(next); }));
    const auto pages = m->printer->Pages();
    ASSERT_EQ(m->printer->PagesComplete(), 2u);
    EXPECT_EQ(pages.front(), ExpectedPage(a));
    EXPECT_EQ(pages.back(), ExpectedPage(b));
    EXPECT_TRUE(m->printer->Rejections().empty());
    // The failed job stays listed, in error, until someone deletes it.
    EXPECT_TRUE(m->Job(job).has_value());
}

TEST_F(MonitorHostTest, ClientReadsDeviceIdAndPagesPrintedLive) {
    const auto a = MakePage(1, 17);
    const DWORD job = m->StartDoc();
    m->WritePage(a);
    m->WritePage(a);
    // The document is still open: the port waits for more with two pages out.
    ASSERT_TRUE(m->RunUntil([&] { return m->printer->PagesComplete() == 2; }));
    EXPECT_EQ(m->DriverText(u"CUR_JOB_PAGES_PRINTED"), u"2");
    const auto id = m->DriverText(u"DEVICE_ID");
    ASSERT_TRUE(id);
    EXPECT_NE(id->find(u"PUR:34;"), std::u16string::npos) << "live, not the value stored at the start";

    // Queries from another thread while the port prints the rest.
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread reader([&] {
        while (!stop) {
            if (m->DriverText(u"DEVICE_ID")) ++answered;
            m->DriverText(u"CUR_JOB_PAGES_PRINTED");
        }
    });
    m->WritePage(a);
    EndDocPrinter(m->client);
    const bool printed = m->RunUntil([&] { return Printed(job); }, 120'000, 100, 2);
    stop = true;
    reader.join();
    ASSERT_TRUE(printed);
    EXPECT_GT(answered, 0);
    // No document on the port: the pages printed are not answered live.
    ASSERT_TRUE(m->RunUntil([&] { return Gone(job); }, 20'000));
    EXPECT_FALSE(m->DriverText(u"CUR_JOB_PAGES_PRINTED"));
    // The monitor stored the device ID it read in the driver data: with the
    // port closed nothing answers live, and what is read is what was stored.
    const std::string live = m->printer->DeviceId();
    EXPECT_EQ(m->DriverText(u"DEVICE_ID"), std::u16string(live.begin(), live.end())) << "asked live once more";
    ASSERT_EQ(m->host->DetachPrinter(kPrinterName), 0u);
    const auto stored = m->DriverText(u"DEVICE_ID");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, std::u16string(live.begin(), live.end()));
}

TEST_F(MonitorHostTest, RestartedJobPrintsAgainFromItsStart) {
    const auto a = MakePage(1, 18), b = MakePage(1, 19);
    m->printer->SetTimeline({{When::eAfterPages, 1, Action::eBusy, 0}});
    const DWORD job = m->Submit({a, b});
    // Held back by the busy printer after one page: restart it there.
    ASSERT_TRUE(m->RunUntil([&] { return m->printer->Busy() && m->host->Stats(kPrinterName)->heldBack > 2; }));
    ASSERT_TRUE(SetJobW(m->client, job, 0, nullptr, JOB_CONTROL_RESTART));
    m->printer->SetBusy(false);
    ASSERT_TRUE(m->RunUntil([&] { return Printed(job); }));
    const auto pages = m->printer->Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], ExpectedPage(a));
    EXPECT_EQ(pages[1], ExpectedPage(a));
    EXPECT_EQ(pages[2], ExpectedPage(b));
    EXPECT_EQ(m->Job(job)->pagesPrinted, 2u) << "the count starts again with the restart";
}

TEST_F(MonitorHostTest, PageReportHeldAcrossTheErrorTextKeepsBoth) {
    const auto a = MakePage(1, 20), b = MakePage(1, 21);
    // Paper runs out as the first page is complete, the moment it is
    // reported, and is refilled later.
    m->printer->SetTimeline({{When::eAfterPages, 1, Action::eError, Flags::kPaperOut},
                             {When::eAfterMs, 5'000, Action::eClearError, 0}});
    // The report of the first page is held for two seconds of the machine's
    // clock between reading the job's record and writing it back (its
    // second read: the first asks for the size); the poller finds the paper
    // out meanwhile and wants to put its text on the job.
    const auto testThread = std::this_thread::get_id();
    std::atomic<int> pageReads{0};
    std::atomic<bool> held{false};
    m->jobs->SetRecordHook([&](DWORD, DWORD level, JobQueue::RecordAccess access) {
        if (std::this_thread::get_id() == testThread || level != 2 || access != JobQueue::RecordAccess::eRead) return;
        if (++pageReads == 2) {
            held = true;
            Sleep(2'000);
        }
    });
    const DWORD job = m->Submit({a, b});
    Watch(job);
    ASSERT_TRUE(m->RunUntil([&] {
        auto v = m->Job(job);
        return held && v && v->pagesPrinted == 1 && v->text;
    }));
    m->jobs->SetRecordHook(nullptr);
    ASSERT_EQ(m->printer->ErrorFlags(), Flags::kPaperOut) << "still out of paper";
    const auto v = m->Job(job);
    EXPECT_EQ(v->text, Text(1)) << "the error text survives the page report written back after it";
    EXPECT_TRUE(v->status & JOB_STATUS_PAPEROUT);

    ASSERT_TRUE(m->RunUntil([&] { return Printed(job); }));
    const auto pages = m->printer->Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], ExpectedPage(a));
    EXPECT_EQ(pages[1], ExpectedPage(b));
    EXPECT_TRUE(m->printer->Rejections().empty());
    EXPECT_EQ(m->Job(job)->pagesPrinted, 2u);
    EXPECT_EQ(MaxPagesPrinted(), 2u);
}

TEST_F(MonitorHostTest, RecordGrownBetweenTheMonitorsSizeQueryAndItsReadLosesNoUpdate) {
    const auto a = MakePage(1, 22), b = MakePage(1, 23);
    // Another program puts a status text on the job each time the monitor
    // has just asked for the size of its record, before it reads it: the
    // record the monitor then reads is longer than it asked room for. Hit
    // once are the first page report (level 2) and the printed status at
    // the document's end (level 1).
    const auto testThread = std::this_thread::get_id();
    std::mutex hitMutex;
    std::set<DWORD> levelsHit;
    std::atomic<bool> writing{false};   // the other program's own read and write pass
    DWORD job = 0;
    m->jobs->SetRecordHook([&](DWORD id, DWORD level, JobQueue::RecordAccess access) {
        if (std::this_thread::get_id() == testThread || access != JobQueue::RecordAccess::eRead || id != job) return;
        if (writing.exchange(true)) return;
        bool first = false;
        {
            std::lock_guard lock(hitMutex);
            first = levelsHit.insert(level).second;
        }
        if (auto record = first ? ReadJobRecord(m->client, id, 1) : std::nullopt) {
            // Longer than any text the job had.
            auto* info = reinterpret_cast<JOB_INFO_1W*>(record->data());
            std::u16string text = (info->pStatus ? std::u16string(info->pStatus) + u", " : u"") + u"checked";
            info->pStatus = text.data();
            SetJobW(m->client, id, 1, record->data(), 0);
        }
        writing = false;
    });
    job = m->StartDoc();
    Watch(job);
    m->WritePage(a);
    m->WritePage(b);
    EndDocPrinter(m->client);
    ASSERT_TRUE(m->RunUntil([&] { return Printed(job); }));
    m->jobs->SetRecordHook(nullptr);
    {
        std::lock_guard lock(hitMutex);
        EXPECT_EQ(levelsHit, (std::set<DWORD>{1, 2}));
    }
    EXPECT_EQ(MaxPagesPrinted(), 2u) << "the first page's report is read again at the record's new size";
    EXPECT_TRUE(SawStatus(JOB_STATUS_PRINTED)) << "so is the printed status";
    EXPECT_EQ(m->printer->PagesComplete(), 2u);
}

TEST_F(MonitorHostTest, JobCancelledAsItsErrorClearsGetsNoPadding) {
    // Paper refilled and the job cancelled at once: before the poller saw
    // the paper back, or the moment it shows the job printing again. Either
    // way the printer dropped the page and waits for a page header; zeros
    // there would be its data error, and the next job would wait for that
    // error to pass.
    for (const bool cancelOnPrinting : {false, true}) {
        SCOPED_TRACE(cancelOnPrinting ? "cancelled as the job shows printing again" : "cancelled before the poller looked");
        const auto a = MakePage(1, 22 + cancelOnPrinting), b = MakePage(1, 24 + cancelOnPrinting);
        const size_t pagesBefore = m->printer->PagesComplete();
        const int documentsBefore = m->printer->Documents();
        m->printer->SetTimeline(
            {{When::eAtByte, m->printer->BytesTaken() + kSmallPage + 1'000'000, Action::eError, Flags::kPaperOut}});
        // The job prints while it is submitted: its statuses are watched from before.
        std::atomic<bool> paperOut{false}, error{false};
        m->jobs->SetStatusObserver([&](DWORD id, DWORD status, const std::optional<std::u16string>& text) {
            if (status & JOB_STATUS_ERROR) error = true;
            if (text == Text(1)) paperOut = true;
            if (cancelOnPrinting && text == Text(19) && paperOut) SetJobW(m->client, id, 0, nullptr, JOB_CONTROL_DELETE);
        });
        const DWORD job = m->Submit({a, b, a});
        ASSERT_TRUE(m->RunUntil([&] { return paperOut.load(); }));
        m->printer->ClearError();
        if (!cancelOnPrinting) {
            ASSERT_TRUE(SetJobW(m->client, job, 0, nullptr, JOB_CONTROL_DELETE));
        }
        ASSERT_TRUE(m->RunUntil([&] { return Gone(job); }));
        m->jobs->SetStatusObserver(nullptr);
        EXPECT_FALSE(error) << "the cancelled job showed a printer error";
        EXPECT_TRUE(m->printer->Rejections().empty());
        EXPECT_EQ(m->printer->ErrorFlags(), 0u);
        EXPECT_EQ(m->printer->PagesComplete(), pagesBefore + 1);
        EXPECT_EQ(m->printer->Documents(), documentsBefore + 1) << "the end block alone closed the document";

        // The next job prints at once.
        const DWORD next = m->Submit({b});
        ASSERT_TRUE(m->RunUntil([&] { return Printed(next); }, 3'000));
        EXPECT_EQ(m->printer->Pages().back(), ExpectedPage(b, documentsBefore + 1));
        // Finished records go one per 10 s: the cancelled one may be first.
        ASSERT_TRUE(m->RunUntil([&] { return Gone(next); }, 30'000));
    }
}

TEST_F(MonitorHostTest, DocumentCutAnywhereLeavesAStreamThePrinterTakes) {
    const auto a = MakePage(1, 26), b = MakePage(1, 27);
    struct Cut {
        uint64_t at;      // bytes of the second page the document holds
        int planes;       // planes the printer then received of it
    };
    const Cut cuts[] = {
        {6, 1},            // inside the page header
        {12, 1},           // right after it
        {18, 1},           // inside the cyan plane header
        {1'000'000, 1},    // inside cyan plane data
        {1'798'530, 2},    // inside the magenta plane header
        {2'500'000, 2},    // inside magenta plane data
        {3'597'040, 3},    // inside the yellow plane header
    };
    const uint32_t blockEnds[] = {1'798'524, 3'597'036, 5'395'548};
    uint64_t taken = 0;
    for (size_t i = 0; i < std::size(cuts); ++i) {
        const Cut& cut = cuts[i];
        SCOPED_TRACE(cut.at);
        const DWORD job = m->StartDoc();
        m->WritePage(a);
        m->WritePage(b, cut.at);
        EndDocPrinter(m->client);
        ASSERT_TRUE(m->RunUntil([&] { return Printed(job) && m->printer->Documents() == int(i) + 1; }));
        ASSERT_TRUE(m->printer->Rejections().empty()) << m->printer->Rejections()[0];
        const auto pages = m->printer->Pages();
        ASSERT_EQ(pages.size(), 2 * (i + 1));
        EXPECT_EQ(pages[2 * i], ExpectedPage(a, int(i)));
        const Printer::ReceivedPage& last = pages.back();
        EXPECT_EQ(last.planes, cut.planes);
        EXPECT_EQ(last.sizeMode, 1);
        // Planes before the cut are the page's own; the cut one is completed.
        for (int p = 0; p + 1 < cut.planes; ++p) EXPECT_EQ(last.planeHash[p], ExpectedPage(b).planeHash[p]);
        // The cut plane's block is completed to its end, then the end block follows.
        taken += kSmallPage + blockEnds[cut.planes - 1] + 12;
        EXPECT_EQ(m->printer->BytesTaken(), taken);
        ASSERT_TRUE(m->RunUntil([&] { return Gone(job); }, 20'000));
    }
}

TEST_F(MonitorHostTest, ErrorShorterThanAPollResendsThePage) {
    const auto a = MakePage(1, 28), b = MakePage(1, 29), c = MakePage(1, 30);
    // The ribbon runs out mid-page and is back 100 ms later: the poller,
    // reading every 500 ms, never sees it, but the write it stalled does.
    m->printer->SetTimeline({{When::eAtByte, kSmallPage + 1'000'000, Action::eError, Flags::kRibbonOut},
                             {When::eAfterMs, 100, Action::eClearError, 0}});
    const DWORD job = m->Submit({a, b, c});
    ASSERT_TRUE(m->RunUntil([&] { return Printed(job); }));
    const auto pages = m->printer->Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], ExpectedPage(a));
    EXPECT_EQ(pages[1], ExpectedPage(b));
    EXPECT_EQ(pages[2], ExpectedPage(c));
    EXPECT_TRUE(m->printer->Rejections().empty());
    EXPECT_EQ(m->printer->PagesDropped(), 1);
    EXPECT_EQ(m->printer->BytesTaken(), 3 * kSmallPage + 1'000'000);
    EXPECT_EQ(m->Job(job)->pagesPrinted, 3u);
}

TEST_F(MonitorHostTest, PrinterUnpluggedAndBackWhileTheSpoolerRetriesGetsThePageAgain) {
    const auto a = MakePage(1, 31), b = MakePage(1, 32), c = MakePage(1, 33);
    // The cable is out for three seconds in the middle of the second page.
    m->printer->SetTimeline({{When::eAtByte, kSmallPage + 300'000, Action::eUnplug, 0},
                             {When::eAfterMs, 3'000, Action::ePlug, 0}});
    const DWORD job = m->Submit({a, b, c});
    ASSERT_TRUE(m->RunUntil([&] { return Printed(job); }));
    EXPECT_TRUE(m->printer->Plugged());
    EXPECT_EQ(m->printer->StepsLeft(), 0u);
    const auto v = m->Job(job);
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->status & JOB_STATUS_ERROR);
    EXPECT_EQ(v->pagesPrinted, 3u);
    const auto pages = m->printer->Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], ExpectedPage(a));
    EXPECT_EQ(pages[1], ExpectedPage(b));
    EXPECT_EQ(pages[2], ExpectedPage(c));
    EXPECT_TRUE(m->printer->Rejections().empty());
    EXPECT_EQ(m->printer->BytesTaken(), 3 * kSmallPage + 300'000);
    EXPECT_GE(m->host->Stats(kPrinterName)->failures, 1u);
}

TEST_F(MonitorHostTest, ErrorThePrinterGivesNoSignOfAbandonsTheJob) {
    // The limit of what the monitor can notice: paper runs out and is
    // refilled between two of its looks while no data flows (the rest of
    // the page is not spooled yet). The printer dropped the page and says
    // nothing; the rest of the page is its data error, and the job ends in
    // error while the pages before it stand.
    const auto a = MakePage(1, 34), b = MakePage(1, 35);
    const uint64_t cut = 1'000'000;
    const DWORD job = m->StartDoc();
    m->WritePage(a);
    m->WritePage(b, cut);
    ASSERT_TRUE(m->RunUntil([&] { return m->printer->BytesTaken() == kSmallPage + cut; }));
    m->printer->SetError(Flags::kPaperOut);
    m->printer->ClearError();
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(m->client, const_cast<uint8_t*>(b.data() + cut), DWORD(b.size() - cut), &written));
    EndDocPrinter(m->client);
    ASSERT_TRUE(m->RunUntil([&] {
        auto v = m->Job(job);
        return v && (v->status & JOB_STATUS_ERROR) && v->text == Text(5);
    }));
    EXPECT_FALSE(m->Job(job)->status & JOB_STATUS_PRINTED);
    EXPECT_EQ(m->printer->Rejections().size(), 1u);
    EXPECT_EQ(m->printer->PagesDropped(), 1);
    ASSERT_EQ(m->printer->PagesComplete(), 1u);
    EXPECT_EQ(m->printer->Pages()[0], ExpectedPage(a));
    // Deleted, it goes; once the data error has passed the next job prints.
    ASSERT_TRUE(SetJobW(m->client, job, 0, nullptr, JOB_CONTROL_DELETE));
    ASSERT_TRUE(m->RunUntil([&] { return Gone(job); }));
    const DWORD next = m->Submit({b});
    ASSERT_TRUE(m->RunUntil([&] { return Printed(next); }));
    EXPECT_EQ(m->printer->Pages().back(), ExpectedPage(b, m->printer->Pages().back().document));
    EXPECT_EQ(m->printer->Rejections().size(), 1u);
}

}  // namespace
