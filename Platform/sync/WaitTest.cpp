/*
 * Tests of the wait calls against each kind of object, driven by the injected clock of
 * ManualClockTest. A test thread blocks in a wait, and the main thread uses clock.WaitForWaiters
 * to learn that it is asleep before it signals, advances time or checks results, so each step
 * happens in a known order. Event, mutex, semaphore and thread objects go through one shared
 * table. A handle kind from outside, Flag, checks that notifying the hub is all such a kind needs.
 */
#include "Platform/sync/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/sync/Event.h"
#include "Platform/sync/Mutex.h"
#include "Platform/sync/Semaphore.h"
#include "Platform/sync/Thread.h"
#include "Platform/sync/SyncTestSupport.h"
#include "Platform/sync/Waitable.h"

namespace {

// A handle kind of another library: it changes its state under the hub
// mutex and hands itself to the waits on it.
struct Flag : Waitable {
    // Read and written only under the hub mutex, because IsSignalledFor is called with that mutex
    // held.
    bool set = false;
    bool IsSignalledFor(DWORD) override { return set; }
    // Sets the flag and wakes the waits in one critical section, so no wait can look between the
    // two. Flag keeps the base Acquire, so a wait that takes it leaves it set.
    void Raise() {
        std::unique_lock lock(WaitHubMutex());
        set = true;
        WakeWaiters(lock, *this);
    }
};

// A kernel object that is not a Waitable, so looking it up as a Waitable fails and the wait
// reports ERROR_INVALID_HANDLE.
struct NotWaitable : KernelObject {};

HANDLE Event(bool manual, bool initial) { return CreateEventW(nullptr, manual, initial, nullptr); }

void CloseAll(std::initializer_list<HANDLE> handles) {
    for (HANDLE h : handles) CloseHandle(h);
}

// Builds the same key WaitFor listens on, the object's address as a const Waitable*, so hub counts
// for a handle match the waits on it.
WaitKey KeyOf(HANDLE h) { return static_cast<const Waitable*>(LookupHandleAs<Waitable>(h).get()); }

// Read under the hub mutex, the lock WaitFor holds while it starts and stops listening.
size_t WaitsOnObject(HANDLE h) {
    std::lock_guard lock(WaitHubMutex());
    return WaitsOn(KeyOf(h));
}

// Each kind of object a thread waits for: made unsignalled on this thread,
// and the call, on this thread, that lets one of its waiters go (or all).
struct ObjectKind {
    const char* name;
    std::function<HANDLE()> make;
    std::function<void(HANDLE)> release;
    bool releasesAll;
    bool ownedByTheWaiter;  // the waiter that got it gives it back
    size_t sleepers;        // threads of its own that each object keeps waiting
};

// The gate each thread object of the table waits at before it ends.
std::map<HANDLE, HANDLE>& ThreadGates() {
    // Used only from the test's main thread, in make, release and cleanup.
    static std::map<HANDLE, HANDLE> gates;
    return gates;
}

// Keeps the thread alive until its gate is set. A thread object is signalled when the thread ends,
// so setting the gate is that kind's release.
DWORD WINAPI WaitAtGate(LPVOID gate) {
    WaitForSingleObject(static_cast<HANDLE>(gate), INFINITE);
    return 0;
}

// Every make returns an object that is unsignalled for other threads. The mutex is created owned
// by the main thread, so ReleaseMutex on that thread frees it. The semaphore starts at 0 of 10.
const ObjectKind kObjectKinds[] = {
    {"auto-reset event", [] { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }, [](HANDLE h) { SetEvent(h); },
     false, false, 0},
    {"manual-reset event", [] { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }, [](HANDLE h) { SetEvent(h); },
     true, false, 0},
    {"semaphore", [] { return CreateSemaphoreW(nullptr, 0, 10, nullptr); },
     [](HANDLE h) { ReleaseSemaphore(h, 1, nullptr); }, false, false, 0},
    {"mutex", [] { return CreateMutexW(nullptr, TRUE, nullptr); }, [](HANDLE h) { ReleaseMutex(h); }, false, true, 0},
    {"thread",
     [] {
         // Manual-reset, so the gate stays open once set and the thread can end whenever it next
         // looks.
         HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
         HANDLE thread = CreateThread(nullptr, 0, WaitAtGate, gate, 0, nullptr);
         ThreadGates()[thread] = gate;
         return thread;
     },
     [](HANDLE h) { SetEvent(ThreadGates()[h]); }, true, false, 1},
};

}  // namespace

using WaitTest = ManualClockTest;

TEST(Wait, WaitAnyAnswersTheFirstSignalledInArrayOrderAndTakesOnlyThatOne) {
    // All three events are auto-reset, and h[1] and h[2] start set, so the wait can take h[1] only
    // by resetting it.
    HANDLE h[3] = {Event(false, false), Event(false, true), Event(false, true)};
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(h[1], 0), WAIT_TIMEOUT);   // taken by the wait
    EXPECT_EQ(WaitForSingleObject(h[2], 0), WAIT_OBJECT_0);  // untouched until now
    SetEvent(h[0]);
    SetEvent(h[2]);
    // Now h[0] and h[2] are set. The first call takes index 0, the next takes 2, and then none is
    // left.
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_TIMEOUT);
    CloseAll({h[0], h[1], h[2]});
}

TEST_F(WaitTest, WaitAllTakesEveryObjectAtOnceOrNone) {
    // The semaphore is free (1 of 1) and the event is unset, so the wait-all has to block.
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    HANDLE event = Event(false, false);
    HANDLE both[2] = {semaphore, event};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, INFINITE); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // The waiter holds no part of its set: the semaphore is still free.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    // Now the event is set but the semaphore is taken. The waiter wakes, cannot finish its set,
    // gives back what it reserved and sleeps again.
    SetEvent(event);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(result, WAIT_FAILED);
    // Nor did it take the event on its own.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // Both are available at once now, so the wait-all takes both and each reads as taken
    // afterwards.
    SetEvent(event);
    ReleaseSemaphore(semaphore, 1, nullptr);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseAll({semaphore, event});
}

TEST_F(WaitTest, APulseThatCannotCompleteAWaitAllIsLost) {
    // A manual-reset event. A pulse sets it and resets it straight away.
    HANDLE event = Event(true, false);
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    HANDLE both[2] = {event, semaphore};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, 10'000); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // When the pulse happens the semaphore count is 0, so the wait-all cannot finish. Releasing
    // the semaphore later finds the event reset again.
    PulseEvent(event);
    ReleaseSemaphore(semaphore, 1, nullptr);
    clock.Advance(10'000);
    waiter.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);  // left where it was
    CloseAll({event, semaphore});
}

TEST_F(WaitTest, TimeOutsFireOnlyWhenTheInjectedClockPassesThem) {
    HANDLE event = Event(true, false);
    // One event twice in a wait-any is allowed. Both waits also start at the same clock time.
    HANDLE pair[2] = {event, event};
    std::atomic<DWORD> single{WAIT_FAILED};
    std::atomic<DWORD> multiple{WAIT_FAILED};
    std::thread a([&] { single = WaitForSingleObject(event, 5'000); });
    std::thread b([&] { multiple = WaitForMultipleObjects(2, pair, FALSE, 7'000); });
    ASSERT_TRUE(clock.WaitForWaiters(2));
    // At 4999 ms neither deadline has passed: the single wait needs 5000 and the multiple wait
    // needs 7000.
    clock.Advance(4'999);
    ASSERT_TRUE(clock.WaitForWaiters(2));  // both have seen the new time
    EXPECT_EQ(single, WAIT_FAILED);
    clock.Advance(1);
    a.join();
    EXPECT_EQ(single, WAIT_TIMEOUT);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(multiple, WAIT_FAILED);
    // The clock is at 5000, so 2000 more reaches the 7000 ms deadline of the second wait.
    clock.Advance(2'000);
    b.join();
    EXPECT_EQ(multiple, WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Wait, ZeroTimeOutLooksWithoutWaiting) {
    HANDLE event = Event(true, false);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST(Wait, BadHandlesFailTheWholeWaitAndTakeNothing) {
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    // Closed before use, so its handle no longer names an object.
    HANDLE closed = Event(true, true);
    CloseHandle(closed);
    HANDLE notWaitable = RegisterHandle(std::make_shared<NotWaitable>());
    // Each bad handle fails alone, and also after a good semaphore in a wait-any. The semaphore is
    // still free at the end because every handle is looked up before any object is taken.
    for (HANDLE bad : {closed, notWaitable, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        // Cleared first so the check sees the error of this call only.
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        HANDLE set[2] = {semaphore, bad};
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    CloseAll({semaphore, notWaitable});
}

TEST(Wait, MalformedWaitsAreRefused) {
    HANDLE event = Event(true, true);
    // The same manual-reset event, set, fills 65 slots, one more than the limit.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, event);
    HANDLE twice[2] = {event, event};
    struct Case {
        const char* what;
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
    };
    // A count of 0 with no condition is refused, as are more than MAXIMUM_WAIT_OBJECTS handles, a
    // null array with a nonzero count, and a repeated object in a wait-all.
    const Case cases[] = {
        {"no objects", 0, twice, FALSE},
        {"too many objects", MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE},
        {"no array", 2, nullptr, FALSE},
        {"one object twice in a wait-all", 2, twice, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // Sixty-four is allowed, and one object twice in a wait-any is too.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), TRUE, 0), WAIT_FAILED);
    // The event is manual-reset, so it stays set and the wait-any answers with index 0 every time.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST_F(WaitTest, AnObjectOfAnotherLibraryThatOnlyNotifiesTheHubIsWaitedFor) {
    auto flag = std::make_shared<Flag>();
    HANDLE h = RegisterHandle(flag);
    HANDLE other = Event(true, false);
    HANDLE set[2] = {other, h};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, set, FALSE, INFINITE); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // Flag is index 1 of the set, so its raise answers WAIT_OBJECT_0 + 1 while the event stays
    // unset.
    flag->Raise();
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    CloseAll({h, other});
}

TEST_F(WaitTest, ConditionWaitEndsOnTheConditionAfterTheObjects) {
    HANDLE event = Event(true, false);
    // The condition runs with the hub mutex held, so this flag is written under that mutex.
    bool ready = false;  // guarded by the hub mutex
    auto isReady = [&] { return ready; };
    // Any address unique to this wait can serve as its key.
    const WaitKey readyKey = &ready;
    // With the event unset and the condition false, a zero wait times out.
    EXPECT_EQ(WaitForMultipleObjectsOr(1, &event, 0, isReady, readyKey), WAIT_TIMEOUT);
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjectsOr(1, &event, INFINITE, isReady, readyKey); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    {
        std::lock_guard lock(WaitHubMutex());
        ready = true;
        // This wake is what gets the waiter to test the condition again. The answer is
        // WAIT_OBJECT_0 + 1 because count is 1.
        WakeWaitsOn(readyKey);
    }
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    // With both, the object comes first; with no objects only the condition counts.
    SetEvent(event);
    // The event is manual-reset and stays set. Objects are checked before the condition, so index
    // 0 wins over the true condition.
    EXPECT_EQ(WaitForMultipleObjectsOr(1, &event, 0, isReady, readyKey), WAIT_OBJECT_0);
    // With no objects the condition's answer is WAIT_OBJECT_0 + 0.
    EXPECT_EQ(WaitForMultipleObjectsOr(0, nullptr, 0, isReady, readyKey), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST_F(WaitTest, ASignalWakesOnlyTheWaitsOnThatObjectAndReleasesAsTheKindDoes) {
    for (const ObjectKind& kind : kObjectKinds) {
        SCOPED_TRACE(kind.name);
        HANDLE stop = Event(true, false);
        // Threads 0 and 1 wait on objects[0], threads 2 and 3 on objects[1]. Each waits on the
        // stop event too, so every thread can end later.
        const HANDLE objects[2] = {kind.make(), kind.make()};  // waited for by two threads each
        // Every result starts at this value, so a thread that has not returned yet can be told
        // apart.
        constexpr DWORD kStillWaiting = 0xFFFF;
        std::atomic<DWORD> results[4];
        std::vector<std::thread> waiters;
        Counter ended;
        // Gate threads of the thread kind also count as clock waiters: two objects with one
        // sleeper each gives 2.
        const size_t own = 2 * kind.sleepers;
        ASSERT_TRUE(clock.WaitForWaiters(own));
        for (int i = 0; i < 4; ++i) {
            results[i] = kStillWaiting;
            const HANDLE object = objects[i / 2];
            waiters.emplace_back([&, i, object] {
                const HANDLE both[2] = {object, stop};
                results[i] = WaitForMultipleObjects(2, both, FALSE, INFINITE);
                ended.Add();
                // A mutex taken by a waiter must be given back by that same thread, and only after
                // the checks below, so it holds on until stop is set.
                if (results[i] == WAIT_OBJECT_0 && kind.ownedByTheWaiter) {
                    WaitForSingleObject(stop, INFINITE);
                    ReleaseMutex(object);
                }
            });
            // One after the other, so the order of arrival is known.
            ASSERT_TRUE(clock.WaitForWaiters(own + static_cast<size_t>(i + 1)));
        }
        EXPECT_EQ(WaitsOnObject(objects[0]), 2u);
        EXPECT_EQ(WaitsOnObject(objects[1]), 2u);

        // Only objects[1] is released. The waits on objects[0] must not end.
        kind.release(objects[1]);
        // A manual-reset event and an ended thread satisfy both waits on the object. An auto-reset
        // event, a semaphore count of 1 or a mutex satisfies one.
        const int released = kind.releasesAll ? 2 : 1;
        ASSERT_TRUE(ended.WaitFor(released));
        // Whoever was woken for nothing is back asleep, or has wrongly ended.
        ASSERT_TRUE(clock.WaitForWaiters(own - kind.sleepers + static_cast<size_t>(4 - released)));
        EXPECT_EQ(results[0], kStillWaiting);
        EXPECT_EQ(results[1], kStillWaiting);
        EXPECT_EQ(results[2], WAIT_OBJECT_0) << "the oldest waiter goes first";
        EXPECT_EQ(results[3], kind.releasesAll ? WAIT_OBJECT_0 : kStillWaiting);
        EXPECT_EQ(ended.Value(), released);
        EXPECT_EQ(WaitsOnObject(objects[0]), 2u) << "the waits on the other object were let go";
        EXPECT_EQ(WaitsOnObject(objects[1]), static_cast<size_t>(2 - released));

        // Stop is index 1 in every waiter's set, so the remaining waiters return, and a mutex
        // owner releases its mutex.
        SetEvent(stop);
        for (auto& w : waiters) w.join();
        for (HANDLE h : objects) {
            // A thread object still running is let out at its gate and waited for before its
            // handles close.
            if (auto gate = ThreadGates().find(h); gate != ThreadGates().end()) {
                SetEvent(gate->second);
                WaitForSingleObject(h, INFINITE);
                CloseHandle(gate->second);
                ThreadGates().erase(gate);
            }
            CloseHandle(h);
        }
        CloseHandle(stop);
    }
}
