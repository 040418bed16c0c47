/*
 * Tests critical sections. One test uses the manual clock to show that the owner can enter again
 * and that another thread waits until every entry has been left. The other runs six threads
 * through nested entries and checks that no two are ever inside at once and that no increment is
 * lost.
 */
#include "Platform/sync/CriticalSectionApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/sync/SyncTestSupport.h"

using CriticalSectionTest = ManualClockTest;

TEST_F(CriticalSectionTest, TheOwnerEntersAgainAndOthersWaitUntilItHasLeftAsOften) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));  // recursion
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EXPECT_FALSE(TryEnterCriticalSection(&section));
        LeaveCriticalSection(&section);  // not the owner: ignored
        EnterCriticalSection(&section);
        entered = true;
        LeaveCriticalSection(&section);
    });
    // WaitForWaiters(1) returns once one thread is blocked on the wait hub, which is where a
    // contended EnterCriticalSection sleeps.
    ASSERT_TRUE(clock.WaitForWaiters(1));  // blocked in EnterCriticalSection
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&section);
    // One of the owner's two entries has been left, so the section is still owned and the other
    // thread must still be waiting.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_FALSE(entered);  // still held once
    LeaveCriticalSection(&section);
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, KeepsThreadsOutOfEachOther) {
    CRITICAL_SECTION section;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
    constexpr int kThreads = 6;
    constexpr int kRounds = 5'000;
    long total = 0;  // plain on purpose: only the section protects it
    int inside = 0;
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                EnterCriticalSection(&section);
                // inside counts the threads between the outer enter and leave; any value other
                // than 1 after the increment means two threads overlapped.
                if (++inside != 1) ++overlaps;
                EnterCriticalSection(&section);
                ++total;
                LeaveCriticalSection(&section);
                --inside;
                LeaveCriticalSection(&section);
            }
        });
    for (auto& t : threads) t.join();
    // Six threads times 5,000 rounds gives 30,000 only if each increment was done under the
    // section.
    EXPECT_EQ(total, kThreads * kRounds);
    EXPECT_EQ(overlaps, 0);
    DeleteCriticalSection(&section);
}
