/*
 * Tests that GetTickCount, Sleep and WaitOnHub follow whatever clock SetClock installs. The
 * fixture gives each test its own ManualClock, so time moves only when a test calls Advance.
 * Before each Advance, a test calls WaitForWaiters(1) so the other thread is already blocked on
 * the clock. Without that step, the advance could land before the thread starts waiting. One test
 * runs on the real clock with no fixture.
 */
#include "Platform/base/Clock.h"
#include "Platform/base/WaitHub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Installs a manual clock for one test and restores the system clock after.
struct ManualClockFixture : ::testing::Test {
    // The clock is a member, so it lives until TearDown. Each test joins its threads before
    // returning.
    ManualClock clock;
    void SetUp() override { SetClock(&clock); }
    void TearDown() override { SetClock(nullptr); }
};
}  // namespace

TEST_F(ManualClockFixture, TickCountFollowsAdvance) {
    const DWORD start = GetTickCount();
    clock.Advance(500);
    // DWORD subtraction is unsigned, so the difference stays 500 even if the 32-bit count wraps
    // between the two reads.
    EXPECT_EQ(GetTickCount() - start, 500u);
    EXPECT_EQ(GetTickCount64(), clock.NowMs());
}

TEST_F(ManualClockFixture, SleepWakesOnlyWhenTimeHasPassed) {
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        Sleep(30'000);
        woke = true;
    });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // This leaves the sleeper 1 ms short of 30,000. The second WaitForWaiters shows it went back
    // to waiting instead of waking.
    clock.Advance(29'999);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_FALSE(woke);
    // The last millisecond reaches the 30,000 ms deadline, so the sleeper returns and join does
    // not block.
    clock.Advance(1);
    sleeper.join();
    EXPECT_TRUE(woke);
}

TEST_F(ManualClockFixture, WaitOnHubTimesOutOnTheInjectedClock) {
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        std::unique_lock lock(WaitHubMutex());
        // The predicate never holds and no keys are given, so only the 10,000 ms time-out can end
        // this wait. It then returns false and stores 0.
        result = WaitOnHub(lock, 10'000, {}, [] { return false; }) ? 1 : 0;
    });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // Still -1 means WaitOnHub has not returned while the manual clock stands still.
    EXPECT_EQ(result, -1);
    clock.Advance(10'000);
    waiter.join();
    EXPECT_EQ(result, 0);
}

TEST(SystemClockTest, ZeroSleepReturnsAndTimeMovesForward) {
    const uint64_t a = GetTickCount64();
    Sleep(0);
    // Two milliseconds of real time must pass, so the tick count has to grow by at least 2.
    Sleep(2);
    EXPECT_GE(GetTickCount64(), a + 2);
}

TEST_F(ManualClockFixture, WaitForWaitersAfterAdvanceSeesOnlyWaitersThatMovedOn) {
    std::atomic<int> stage{0};
    std::thread sleeper([&] {
        Sleep(1'000);
        stage = 1;
        Sleep(1'000);
        stage = 2;
    });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    clock.Advance(1'000);
    // The count restarts at the advance: the thread is counted again only once
    // it has woken, finished its first sleep and begun the second.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // Stage 1 shows the first sleep ended on the first advance and the second sleep has not.
    EXPECT_EQ(stage, 1);
    clock.Advance(1'000);
    sleeper.join();
    EXPECT_EQ(stage, 2);
}
