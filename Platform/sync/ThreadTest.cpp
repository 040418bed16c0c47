/*
 * Tests the life of a thread handle: signalled and giving the exit code once the thread ends,
 * ExitThread unwinding the stack, a suspended start, a closed handle that leaves its thread
 * running, distinct ids, per-thread priorities and calls on handles that are no thread. A Body is
 * shared between the test and its thread: `go` holds the thread inside its routine until the test
 * sets it, and the flags report back what the thread did. The tests that use the manual clock
 * watch for the thread to block on `go` instead of sleeping.
 */
#include "Platform/sync/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Platform/base/LastError.h"
#include "Platform/sync/Event.h"
#include "Platform/sync/SyncTestSupport.h"
#include "Platform/sync/Wait.h"

namespace {

struct Body {
    // Manual-reset and unset, so one SetEvent releases the waiting thread and leaves `go` set for
    // any later wait.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> seenId{0};
    std::atomic<bool> ran{false};
    std::atomic<bool> afterExit{false};
    std::atomic<bool> unwound{false};
    ~Body() { CloseHandle(go); }
};

// Records its id before blocking, so the test can compare it as soon as the thread is seen
// waiting; 42 becomes the exit code.
DWORD WINAPI WaitForGoThenReturn(LPVOID p) {
    auto& body = *static_cast<Body*>(p);
    body.seenId = GetCurrentThreadId();
    body.ran = true;
    WaitForSingleObject(body.go, INFINITE);
    return 42;
}

// The guard's destructor sets `unwound` only when ExitThread unwinds the stack through this frame.
void EndDeepInside(Body& body) {
    struct Guard {
        Body& body;
        ~Guard() { body.unwound = true; }
    } guard{body};
    ExitThread(7);
}

DWORD WINAPI ExitFromInside(LPVOID p) {
    auto& body = *static_cast<Body*>(p);
    EndDeepInside(body);
    // Never reached: ExitThread does not return into the caller.
    body.afterExit = true;
    return 1;
}

}  // namespace

using ThreadTest = ManualClockTest;

TEST_F(ThreadTest, TheHandleIsSignalledWhenTheThreadEndsAndThenGivesItsExitCode) {
    Body body;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitForGoThenReturn, &body, 0, &id);
    ASSERT_NE(thread, nullptr);
    // Once the thread waits on `go` it has already stored its id and is surely still running.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(body.seenId, id);
    // A zero-time wait polls the handle without blocking.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    SetEvent(body.go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // The end of a thread is lasting: the handle stays signalled for every later wait.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Thread, ExitThreadEndsTheThreadWithItsCode) {
    Body body;
    HANDLE thread = CreateThread(nullptr, 0, ExitFromInside, &body, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    // Exit code 7 comes from ExitThread, not the return value 1, and the code after the call never
    // ran.
    EXPECT_FALSE(body.afterExit);
    EXPECT_TRUE(body.unwound);
    CloseHandle(thread);
}

TEST_F(ThreadTest, ASuspendedThreadRunsOnlyOnceResumed) {
    Body body;
    HANDLE thread = CreateThread(nullptr, 0, WaitForGoThenReturn, &body, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_FALSE(body.ran);
    // The answer is the previous suspend count, 1; it drops to 0, which starts the thread.
    EXPECT_EQ(ResumeThread(thread), 1u);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_TRUE(body.ran);
    // A running thread has a suspend count of 0, so a resume answers 0 and changes nothing.
    EXPECT_EQ(ResumeThread(thread), 0u);  // running: nothing to resume
    SetEvent(body.go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
}

TEST(Thread, ClosingTheHandleLeavesTheThreadRunning) {
    Body body;
    Counter done;
    struct Args {
        Body* body;
        Counter* done;
    } args{&body, &done};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto& a = *static_cast<Args*>(p);
            WaitForSingleObject(a.body->go, INFINITE);
            a.done->Add();
            return 0;
        },
        &args, 0, nullptr);
    // The handle is closed while the thread still blocks on `go`, yet the thread goes on and
    // reports through `done`.
    EXPECT_TRUE(CloseHandle(thread));
    SetEvent(body.go);
    // Bounded in real time, since this test runs without the manual clock.
    EXPECT_TRUE(done.WaitFor(1));
}

TEST(Thread, EveryThreadHasItsOwnNonZeroId) {
    std::set<DWORD> ids{GetCurrentThreadId()};
    EXPECT_EQ(GetCurrentThreadId(), *ids.begin());  // stable
    for (int i = 0; i < 4; ++i) {
        // A thread that CreateThread did not make gets its id on its first GetCurrentThreadId
        // call.
        std::thread([&] { ids.insert(GetCurrentThreadId()); }).join();
        DWORD created = 0;
        // The routine returns its own id as its exit code, so the id the thread sees can be
        // compared with the one CreateThread reported.
        HANDLE h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return GetCurrentThreadId(); }, nullptr, 0, &created);
        WaitForSingleObject(h, INFINITE);
        DWORD reported = 0;
        GetExitCodeThread(h, &reported);
        EXPECT_EQ(reported, created);
        ids.insert(created);
        CloseHandle(h);
    }
    // 1 main thread, 4 plain threads and 4 created ones: 9 ids, all distinct.
    EXPECT_EQ(ids.size(), 9u);
    EXPECT_EQ(ids.count(0), 0u);
}

TEST(Thread, PrioritiesAreKeptAndCheckedPerThread) {
    Body body;
    HANDLE thread = CreateThread(nullptr, 0, WaitForGoThenReturn, &body, 0, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
    // The priority belongs to one thread: lowering the created thread's leaves the calling thread
    // at normal.
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    // Valid values are -2 to 2 plus -15 and 15, so 3 and -3 lie just outside the range and 14 and
    // 16 lie beside 15.
    for (int bad : {3, -3, 14, 16}) {
        SetLastError(0);
        EXPECT_FALSE(SetThreadPriority(thread, bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // A thread without a ThreadObject keeps its priority in its own record, which the main thread
    // never sees.
    std::thread([] {
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
    }).join();
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    SetEvent(body.go);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST(Thread, CallsOnAHandleThatIsNoThreadFail) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD code = 0;
    // An event handle and a null handle both fail each thread call with that call's own error
    // answer.
    for (HANDLE h : {event, static_cast<HANDLE>(nullptr)}) {
        SetLastError(0);
        EXPECT_FALSE(GetExitCodeThread(h, &code));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(ResumeThread(h), static_cast<DWORD>(-1));
        EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ERROR_RETURN);
    }
    SetLastError(0);
    // A missing start routine is refused before any thread or handle is made.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(event);
}
