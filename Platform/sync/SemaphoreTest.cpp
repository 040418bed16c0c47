/*
 * Tests creation checks, release bookkeeping and the waking of waiters, the timed tests under a
 * manual clock so that time-outs pass without real delay. Nothing answers a semaphore's count
 * directly, so Drain reads it by taking counts with zero-time waits; a drain empties the
 * semaphore, which later steps of a test take into account.
 */
#include "Platform/sync/Semaphore.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/sync/SyncTestSupport.h"
#include "Platform/sync/Wait.h"

namespace {

// Takes counts without waiting until none is left; answers how many it got.
int Drain(HANDLE semaphore) {
    // Each successful zero-time wait takes one count, so the total equals the count the semaphore
    // held.
    int taken = 0;
    while (WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0) ++taken;
    return taken;
}

}  // namespace

TEST(Semaphore, CreationChecksCountAndMaximum) {
    struct Case {
        LONG initial, maximum;
        bool ok;
    };
    const Case cases[] = {{0, 1, true}, {1, 1, true}, {3, 5, true}, {2, 1, false},
                          {-1, 1, false}, {0, 0, false}, {0, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.initial << " of " << c.maximum);
        // A stale error is set first, so the check below proves that a successful creation sets
        // ERROR_SUCCESS itself.
        SetLastError(ERROR_ALREADY_EXISTS);
        HANDLE h = CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr);
        EXPECT_EQ(h != nullptr, c.ok);
        EXPECT_EQ(GetLastError(), c.ok ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
        if (h) {
            // A new semaphore holds exactly its initial count.
            EXPECT_EQ(Drain(h), c.initial);
            CloseHandle(h);
        }
    }
    // Counts and maximum are valid here; only the name makes the call fail.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 1, u"SharedSemaphore"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Semaphore, ReleaseAnswersThePreviousCountAndNeverPassesTheMaximum) {
    HANDLE h = CreateSemaphoreW(nullptr, 2, 3, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(h, 2, &previous));
    // One wait left 1 of 3; releasing 2 answers 1 and fills the semaphore to its maximum of 3.
    EXPECT_EQ(previous, 1);
    previous = -1;
    SetLastError(0);
    // At 3 of 3 even one more count is refused, and the refusal leaves `previous` unwritten.
    EXPECT_FALSE(ReleaseSemaphore(h, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(previous, -1);
    for (LONG bad : {0, -1}) {
        SetLastError(0);
        EXPECT_FALSE(ReleaseSemaphore(h, bad, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(Drain(h), 3);  // the refused releases changed nothing
    EXPECT_TRUE(ReleaseSemaphore(h, 3, nullptr));
    CloseHandle(h);

    // A release that would overflow the count is refused, not wrapped.
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    HANDLE big = CreateSemaphoreW(nullptr, kMax - 1, kMax, nullptr);
    // kMax - 1 plus 2 would overflow LONG; the room left is 1, so only a release of 1 succeeds.
    EXPECT_FALSE(ReleaseSemaphore(big, 2, nullptr));
    EXPECT_TRUE(ReleaseSemaphore(big, 1, &previous));
    EXPECT_EQ(previous, kMax - 1);
    CloseHandle(big);

    SetLastError(0);
    EXPECT_FALSE(ReleaseSemaphore(nullptr, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

using SemaphoreTest = ManualClockTest;

TEST_F(SemaphoreTest, AReleaseOfTwoLetsExactlyTwoWaitersGo) {
    HANDLE h = CreateSemaphoreW(nullptr, 0, 10, nullptr);
    Counter released;
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
            released.Add();
        });
    // The release waits until all three threads are blocked, so its counts go to waiters and not
    // to an idle semaphore.
    ASSERT_TRUE(clock.WaitForWaiters(3));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(h, 2, &previous));
    EXPECT_EQ(previous, 0);
    ASSERT_TRUE(released.WaitFor(2));
    // One thread still waiting shows that the third was not let through by the two counts.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(released.Value(), 2);
    ReleaseSemaphore(h, 1, nullptr);
    for (auto& t : threads) t.join();
    EXPECT_EQ(Drain(h), 0);  // every count went to a waiter
    CloseHandle(h);
}

TEST_F(SemaphoreTest, AHeldLockOfOneIsNotObtainedWithinItsTimeOut) {
    HANDLE lock = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    ASSERT_EQ(WaitForSingleObject(lock, 5'000), WAIT_OBJECT_0);
    std::atomic<DWORD> second{WAIT_FAILED};
    std::thread other([&] { second = WaitForSingleObject(lock, 5'000); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // Advancing the manual clock past the 5'000 ms time-out ends the other thread's wait at once.
    clock.Advance(5'000);
    other.join();
    EXPECT_EQ(second, WAIT_TIMEOUT);
    // Not re-entrant: the holder itself times out as well.
    EXPECT_EQ(WaitForSingleObject(lock, 0), WAIT_TIMEOUT);
    // The holder gives its count back, after which a wait succeeds again.
    EXPECT_TRUE(ReleaseSemaphore(lock, 1, nullptr));
    EXPECT_EQ(WaitForSingleObject(lock, 0), WAIT_OBJECT_0);
    CloseHandle(lock);
}
