/*
 * Tests events through the Win32-style calls: a pulse against threads already waiting on
 * manual-reset and auto-reset events, the order in which auto-reset SetEvent calls release
 * waiters, the signalled state across waits, SetEvent, ResetEvent and PulseEvent, the last error
 * at creation, and failure on handles that are not live events. The fixture tests use a manual
 * clock that reports how many threads are parked in a wait. Each step waits for that count before
 * it touches the event. A timed wait ends only when the test advances the clock.
 */
#include "Platform/sync/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/sync/Semaphore.h"
#include "Platform/sync/SyncTestSupport.h"
#include "Platform/sync/Wait.h"

namespace {

// One pulse scenario: the kind of event, how many threads wait before the pulse, and how many the
// pulse must release.
struct PulseCase {
    bool manualReset;
    int waiters;
    int released;
};

// For {false, 3, 1}, an auto-reset pulse frees one of three waiters and leaves two for SetEvent,
// while {true, 3, 3} frees all three; zero waiters checks that a pulse with no one waiting is
// lost.
const PulseCase kPulseCases[] = {
    {true, 0, 0}, {true, 1, 1}, {true, 3, 3}, {false, 0, 0}, {false, 1, 1}, {false, 3, 1},
};

}  // namespace

using EventTest = ManualClockTest;

TEST_F(EventTest, PulseReleasesTheWaitersOfThatMomentAndLeavesTheEventReset) {
    for (const auto& c : kPulseCases) {
        SCOPED_TRACE(::testing::Message() << "manual " << c.manualReset << ", waiters " << c.waiters);
        HANDLE event = CreateEventW(nullptr, c.manualReset, FALSE, nullptr);
        ASSERT_NE(event, nullptr);
        Counter released;
        std::vector<std::thread> threads;
        for (int i = 0; i < c.waiters; ++i)
            threads.emplace_back([&] {
                EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
                released.Add();
            });
        // A pulse only reaches threads already waiting, so every waiter must be parked before it;
        // a thread arriving late would miss the pulse and break the counts.
        ASSERT_TRUE(clock.WaitForWaiters(c.waiters));

        EXPECT_TRUE(PulseEvent(event));
        ASSERT_TRUE(released.WaitFor(c.released));
        // The rest must still be parked: for {false, 3, 1}, 3 - 1 = 2 threads keep waiting.
        ASSERT_TRUE(clock.WaitForWaiters(c.waiters - c.released));
        EXPECT_EQ(released.Value(), c.released);
        // Reset after the pulse: neither a look now nor a later wait is released.
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        std::atomic<DWORD> late{WAIT_FAILED};
        std::thread later([&] { late = WaitForSingleObject(event, 1'000); });
        // The late waiter joins those left, e.g. 2 + 1 = 3 for {false, 3, 1}; advancing the clock
        // only after that makes its 1 000 ms timeout the result rather than a missed start.
        ASSERT_TRUE(clock.WaitForWaiters(c.waiters - c.released + 1));
        clock.Advance(1'000);
        later.join();
        EXPECT_EQ(late, WAIT_TIMEOUT);

        // Let the rest go: one SetEvent for a manual-reset event, one per thread otherwise.
        for (int i = c.released; i < c.waiters; ++i) {
            SetEvent(event);
            // A manual-reset event frees every remaining waiter on the first SetEvent, so the
            // count jumps to c.waiters; an auto-reset one frees one per call, e.g. for {false, 3,
            // 1} the count goes to 2, then 3.
            ASSERT_TRUE(released.WaitFor(c.manualReset ? c.waiters : i + 1));
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(released.Value(), c.waiters);
        // Each SetEvent of an auto-reset event found a waiter left by the
        // pulse, so none stayed signalled; a manual-reset one stays set.
        const bool leftSignalled = c.manualReset && c.waiters > c.released;
        // For {true, 3, 3} the pulse freed everyone, the SetEvent loop never ran, and the event
        // stays reset.
        EXPECT_EQ(WaitForSingleObject(event, 0), leftSignalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        CloseHandle(event);
    }
}

TEST_F(EventTest, AutoResetSetReleasesExactlyOneWaiterInTheOrderTheyCame) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::vector<int> order;
    std::mutex orderMutex;
    Counter released;
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&, i] {
            EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
            {
                std::lock_guard lock(orderMutex);
                order.push_back(i);
            }
            released.Add();
        });
        // Starting the next thread only once this one is parked fixes arrival order to thread
        // index, which the order check below relies on.
        ASSERT_TRUE(clock.WaitForWaiters(i + 1));  // arrival order is thread order
    }
    for (int i = 1; i <= 3; ++i) {
        SetEvent(event);
        ASSERT_TRUE(released.WaitFor(i));
        // After i calls, 3 - i threads still wait, so each SetEvent released exactly one.
        ASSERT_TRUE(clock.WaitForWaiters(3 - i));
        EXPECT_EQ(released.Value(), i);
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    // Every SetEvent found a waiter, so nothing is left signalled.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Event, StatesOfManualAndAutoResetEvents) {
    HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE autoReset = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    // A manual-reset event stays signalled through any number of waits.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    // An auto-reset event is taken by one wait.
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(autoReset));
    EXPECT_TRUE(SetEvent(autoReset));  // does not count
    // Two SetEvent calls on a signalled auto-reset event leave a single signal: one wait takes it
    // and the next times out.
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    // A pulse of a signalled manual-reset event leaves it reset as well.
    SetEvent(manual);
    EXPECT_TRUE(PulseEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
    CloseHandle(autoReset);
}

TEST(Event, CreationSetsTheLastErrorAndRefusesNames) {
    // A stale error set beforehand shows that a successful create overwrites it.
    SetLastError(ERROR_ALREADY_EXISTS);
    // An empty name is accepted like no name.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // callers look at it after every create
    CloseHandle(event);
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"SharedEvent"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Event, CallsOnAHandleThatIsNoEventFail) {
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(closed);
    // The four handles are a live object of another type, a closed event, null and the
    // invalid-handle value. Each call on any of them must fail with ERROR_INVALID_HANDLE.
    for (HANDLE h : {semaphore, closed, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        // Clearing the error before each call shows the failing call set it.
        SetLastError(0);
        EXPECT_FALSE(SetEvent(h));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(ResetEvent(h));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(PulseEvent(h));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    // The semaphore was not touched.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    CloseHandle(semaphore);
}
