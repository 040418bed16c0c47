/*
 * Checks the Interlocked wrappers against the Win32 return convention on one thread. It then
 * checks under contention that only one thread sees a count fall to zero.
 */
#include "Platform/sync/Interlocked.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(Interlocked, ResultsAreTheWin32Ones) {
    volatile LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, -4), 9);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(InterlockedCompareExchange(&value, 7, 4), 5);  // no match: unchanged
    EXPECT_EQ(value, 5);
    EXPECT_EQ(InterlockedCompareExchange(&value, 7, 5), 5);
    EXPECT_EQ(value, 7);
    int a = 0, b = 0;
    PVOID volatile slot = &a;
    EXPECT_EQ(InterlockedExchangePointer(&slot, &b), &a);
    // The comparand &a does not match the stored &b, so nothing is written and &b comes back.
    EXPECT_EQ(InterlockedCompareExchangePointer(&slot, &a, &a), &b);
    EXPECT_EQ(slot, &b);
    EXPECT_EQ(InterlockedCompareExchangePointer(&slot, &a, &b), &b);
    EXPECT_EQ(slot, &a);
}

// The pattern of COM reference counts: whatever the interleaving, exactly one
// of the releasing threads sees the count reach zero.
TEST(Interlocked, ConcurrentDecrementsHandZeroToExactlyOneThread) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2'000;
    for (int round = 0; round < 20; ++round) {
        // 8 × 2 000 = 16 000. Each iteration nets one decrement, so the count ends at exactly 0.
        volatile LONG count = kThreads * kRounds;
        std::atomic<int> zeros{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < kRounds; ++i) {
                    InterlockedIncrement(&count);
                    InterlockedDecrement(&count);
                    // Only the decrement taking the count from 1 to 0 returns 0. The increment and
                    // decrement before it stir the value between threads.
                    if (InterlockedDecrement(&count) == 0) ++zeros;
                }
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(count, 0);
        EXPECT_EQ(zeros, 1);
    }
}
