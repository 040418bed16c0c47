#include "Platform/sync/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/sync/Event.h"
#include "Platform/sync/Semaphore.h"
#include "Platform/sync/SyncTestSupport.h"
#include "Platform/sync/Waitable.h"

namespace {

// A handle kind of another library: it changes its state under the hub
// mutex and hands itself to the waits on it.
struct Flag : Waitable {
    bool set = false;
    bool IsSignalledFor(DWORD) override { return set; }
    void Raise() {
        std::unique_lock lock(WaitHubMutex());
        set = true;
        WakeWaiters(lock, *this);
    }
};

struct NotWaitable : KernelObject {};

HANDLE Event(bool manual, bool initial) { return CreateEventW(nullptr, manual, initial, nullptr); }

void CloseAll(std::initializer_list<HANDLE> handles) {
    for (HANDLE h : handles) CloseHandle(h);
}

}  // namespace

using WaitTest = ManualClockTest;

TEST(Wait, WaitAnyAnswersTheFirstSignalledInArrayOrderAndTakesOnlyThatOne) {
    HANDLE h[3] = {Event(false, false), Event(false, true), Event(false, true)};
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(h[1], 0), WAIT_TIMEOUT);   // taken by the wait
    EXPECT_EQ(WaitForSingleObject(h[2], 0), WAIT_OBJECT_0);  // untouched until now
    SetEvent(h[0]);
    SetEvent(h[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_TIMEOUT);
    CloseAll({h[0], h[1], h[2]});
}

TEST_F(WaitTest, WaitAllTakesEveryObjectAtOnceOrNone) {
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    HANDLE event = Event(false, false);
    HANDLE both[2] = {semaphore, event};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, INFINITE); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // The waiter holds no part of its set: the semaphore is still free.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    SetEvent(event);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(result, WAIT_FAILED);
    // Nor did it take the event on its own.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    SetEvent(event);
    ReleaseSemaphore(semaphore, 1, nullptr);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseAll({semaphore, event});
}

TEST_F(WaitTest, APulseThatCannotCompleteAWaitAllIsLost) {
    HANDLE event = Event(true, false);
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    HANDLE both[2] = {event, semaphore};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, 10'000); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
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
    HANDLE pair[2] = {event, event};
    std::atomic<DWORD> single{WAIT_FAILED};
    std::atomic<DWORD> multiple{WAIT_FAILED};
    std::thread a([&] { single = WaitForSingleObject(event, 5'000); });
    std::thread b([&] { multiple = WaitForMultipleObjects(2, pair, FALSE, 7'000); });
    ASSERT_TRUE(clock.WaitForWaiters(2));
    clock.Advance(4'999);
    ASSERT_TRUE(clock.WaitForWaiters(2));  // both have seen the new time
    EXPECT_EQ(single, WAIT_FAILED);
    clock.Advance(1);
    a.join();
    EXPECT_EQ(single, WAIT_TIMEOUT);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(multiple, WAIT_FAILED);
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
    HANDLE closed = Event(true, true);
    CloseHandle(closed);
    HANDLE notWaitable = RegisterHandle(std::make_shared<NotWaitable>());
    for (HANDLE bad : {closed, notWaitable, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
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
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, event);
    HANDLE twice[2] = {event, event};
    struct Case {
        const char* what;
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
    };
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
    flag->Raise();
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    CloseAll({h, other});
}

TEST_F(WaitTest, ConditionWaitEndsOnTheConditionAfterTheObjects) {
    HANDLE event = Event(true, false);
    bool ready = false;  // guarded by the hub mutex
    auto isReady = [&] { return ready; };
    const WaitKey readyKey = &ready;
    EXPECT_EQ(WaitForMultipleObjectsOr(1, &event, 0, isReady, readyKey), WAIT_TIMEOUT);
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjectsOr(1, &event, INFINITE, isReady, readyKey); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    {
        std::lock_guard lock(WaitHubMutex());
        ready = true;
        WakeWaitsOn(readyKey);
    }
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    // With both, the object comes first; with no objects only the condition counts.
    SetEvent(event);
    EXPECT_EQ(WaitForMultipleObjectsOr(1, &event, 0, isReady, readyKey), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjectsOr(0, nullptr, 0, isReady, readyKey), WAIT_OBJECT_0);
    CloseHandle(event);
}
