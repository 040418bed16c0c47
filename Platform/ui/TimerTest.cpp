/*
 * Tests the timer calls against a manual clock, so a timer fires only when a test moves the clock
 * by hand. Before each test the fixture makes a recording window on the test thread, and it
 * destroys that window afterwards. DueTimers takes the WM_TIMER messages waiting at that moment
 * without dispatching them. The cases cover the exact period, a single message for a late timer,
 * killing and resetting, the ten-millisecond floor, refusing another thread's window, and a
 * blocked loop on another thread waking when the clock moves.
 */
#include <gtest/gtest.h>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/sync/Sync.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

class Timer : public testing::Test {
protected:
    void SetUp() override {
        // Messages left by an earlier test would otherwise turn up in DueTimers.
        DrainQueue();
        hwnd = MakeRecordedWindow(recorder);
        PumpPending();
    }
    void TearDown() override {
        DestroyWindow(hwnd);
        DrainQueue();
    }
    // The ids of the WM_TIMER messages waiting now.
    std::vector<WPARAM> DueTimers() {
        std::vector<WPARAM> ids;
        MSG m;
        while (PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ids.push_back(m.wParam);
        return ids;
    }

    // As a fixture member, the manual clock is in force from SetUp until after TearDown has
    // destroyed the window.
    ManualClockScope time;
    Recorder recorder;
    HWND hwnd = nullptr;
};

}  // namespace

TEST_F(Timer, FiresOnlyWhenTheClockReachesItsPeriod) {
    ASSERT_EQ(SetTimer(hwnd, 1, 2000, nullptr), 1u);
    EXPECT_TRUE(DueTimers().empty());
    time.clock.Advance(1999);
    EXPECT_TRUE(DueTimers().empty());
    time.clock.Advance(1);
    EXPECT_EQ(DueTimers(), std::vector<WPARAM>{1});
    // The next one comes a whole period after the last was taken.
    time.clock.Advance(1999);
    EXPECT_TRUE(DueTimers().empty());
    time.clock.Advance(1);
    EXPECT_EQ(DueTimers(), std::vector<WPARAM>{1});
}

TEST_F(Timer, LateTimersDoNotPileUp) {
    SetTimer(hwnd, 3, 500, nullptr);
    // Ten periods of 500 ms pass, yet only one WM_TIMER waits, and the next take finds none.
    time.clock.Advance(5000);
    EXPECT_EQ(DueTimers(), std::vector<WPARAM>{3});
    EXPECT_TRUE(DueTimers().empty());
}

TEST_F(Timer, KillAndResetAndOrderOfSeveral) {
    SetTimer(hwnd, 1, 300, nullptr);
    SetTimer(hwnd, 2, 100, nullptr);
    time.clock.Advance(300);
    EXPECT_EQ(DueTimers(), (std::vector<WPARAM>{2, 1}));  // the one due first comes first
    EXPECT_TRUE(KillTimer(hwnd, 2));
    EXPECT_FALSE(KillTimer(hwnd, 2));
    time.clock.Advance(200);
    SetTimer(hwnd, 1, 300, nullptr);  // setting it again starts its period again
    time.clock.Advance(200);
    // Timer 1 was last taken at 300 and set again at 500. At 700 it is 400 ms past the take but
    // only 200 past the reset, so nothing is due until 800.
    EXPECT_TRUE(DueTimers().empty());
    time.clock.Advance(100);
    EXPECT_EQ(DueTimers(), std::vector<WPARAM>{1});
    // A destroyed window takes its timers along.
    HWND other = MakeRecordedWindow(recorder);
    SetTimer(other, 9, 100, nullptr);
    DestroyWindow(other);
    time.clock.Advance(100);
    for (WPARAM id : DueTimers()) EXPECT_NE(id, 9u);
}

TEST_F(Timer, PeriodsBelowTenMillisecondsAreTen) {
    SetTimer(hwnd, 4, 1, nullptr);
    time.clock.Advance(9);
    EXPECT_TRUE(DueTimers().empty());
    time.clock.Advance(1);
    EXPECT_EQ(DueTimers(), std::vector<WPARAM>{4});
}

TEST_F(Timer, AnotherThreadsWindowCantBeGivenATimer) {
    HWND foreign = nullptr;
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Recorder r;
    TestThread t([&] {
        foreign = MakeRecordedWindow(r);
        SetEvent(made);
        WaitForSingleObject(done, INFINITE);
        DestroyWindow(foreign);
    });
    WaitForSingleObject(made, INFINITE);
    // Cleared first, so the code checked is the one SetTimer left.
    SetLastError(0);
    EXPECT_EQ(SetTimer(foreign, 1, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x12345), 1, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    SetEvent(done);
    t.Join();
    CloseHandle(made);
    CloseHandle(done);
}

TEST_F(Timer, AWaitingLoopWakesWhenTheClockMoves) {
    Recorder r;
    HWND remote = nullptr;
    DWORD id = 0;
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TestThread loop([&] {
        remote = MakeRecordedWindow(r);
        id = GetCurrentThreadId();
        SetTimer(remote, 1, 2000, nullptr);
        SetEvent(made);
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
        DestroyWindow(remote);
    });
    WaitForSingleObject(made, INFINITE);
    Automation::MessageSpy timers(remote, WM_TIMER);
    // Waits until the loop thread is idle, so a count of zero is not just a timer still on its
    // way.
    ASSERT_TRUE(Automation::WaitForIdle(remote));
    EXPECT_EQ(timers.Count(), 0u);
    time.clock.Advance(2000);
    ASSERT_TRUE(timers.WaitFor(1));
    // Two whole periods pass at once, yet only one more WM_TIMER follows.
    time.clock.Advance(4000);
    ASSERT_TRUE(timers.WaitFor(2));
    ASSERT_TRUE(Automation::WaitForIdle(remote));
    EXPECT_EQ(timers.Count(), 2u);  // one period's worth per wait, however late
    // GetMessageW returns 0 for WM_QUIT, which ends the loop; the thread then destroys its window.
    PostThreadMessageW(id, WM_QUIT, 0, 0);
    loop.Join();
    CloseHandle(made);
}
