// The print path end to end on real threads and the manual clock: a client
// submits documents, the monitor host prints them through QRNLM.dll and the
// USB port monitor to the simulated printer, which checks what it gets.
#include "Machine/spooler/MonitorHost.h"

#include <gtest/gtest.h>

#include <set>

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
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    Seen seen;
    std::mutex seenMutex;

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
    // The monitor stored the device ID it read in the driver data.
    EXPECT_NE(m->DriverText(u"DEVICE_ID")->find(u"PUR:33;"), std::u16string::npos);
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

}  // namespace
