/*
 * Tests of the thread message queues: the order and filters of retrieval, what GetMessageW
 * answers, sends on one thread and across threads, what posting refuses, timer dispatch,
 * MsgWaitForMultipleObjects, and which waiting thread is woken. The fixture drains the calling
 * thread's queue before and after each test, because that queue outlives a single test.
 * WindowThread gives a second thread a recorded window and a pump, and ManualClockScope lets a
 * test move time and wait until threads are blocked. Recorder windows log each message with the
 * thread that handled it, and their answer hook chooses replies.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "Platform/base/LastError.h"
#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"
#include "Platform/sync/Sync.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/MessageQueue.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

constexpr UINT kPing = WM_APP + 1;
constexpr UINT kPong = WM_APP + 2;
constexpr UINT kOther = WM_APP + 3;

class Message : public testing::Test {
protected:
    void SetUp() override { DrainQueue(); }
    void TearDown() override { DrainQueue(); }
};

// Runs a window on a thread of its own, pumping until WM_QUIT.
class WindowThread {
public:
    // The constructor blocks on the manual-reset m_ready until the thread has made its window and
    // stored its id, so hwnd() and id() are set once construction returns.
    explicit WindowThread(Recorder& r)
        : m_ready(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_thread([this, &r] {
              m_hwnd = MakeRecordedWindow(r);
              m_id = GetCurrentThreadId();
              SetEvent(m_ready);
              MSG m;
              while (GetMessageW(&m, nullptr, 0, 0) > 0) {
                  TranslateMessage(&m);
                  DispatchMessageW(&m);
              }
              // The window is destroyed on its own thread, after WM_QUIT has ended the loop.
              DestroyWindow(m_hwnd);
          }) {
        WaitForSingleObject(m_ready, INFINITE);
    }
    // WM_QUIT is posted to the thread id, so GetMessageW answers 0 and the loop ends; Join then
    // waits for the window to be destroyed.
    ~WindowThread() {
        PostThreadMessageW(m_id, WM_QUIT, 0, 0);
        m_thread.Join();
        CloseHandle(m_ready);
    }
    HWND hwnd() const { return m_hwnd; }
    DWORD id() const { return m_id; }

private:
    // Members start in declaration order: the event and the zeroed m_hwnd and m_id exist before
    // m_thread starts, so the thread's writes to them are not overwritten afterwards.
    HANDLE m_ready;
    HWND m_hwnd = nullptr;
    DWORD m_id = 0;
    TestThread m_thread;
};

}  // namespace

// Posted messages come in post order, so kPong, posted after the quit request, still comes before
// WM_QUIT; paint and timer come last. PumpPending takes away the first paint, so only the
// InvalidateRect paint is counted, and Advance(100) makes timer 7 due.
TEST_F(Message, RetrievalOrderIsSentPostedQuitPaintTimer) {
    ManualClockScope time;
    Recorder r;
    HWND hwnd = MakeRecordedWindow(r);
    PumpPending();  // the first paint of the new window
    SetTimer(hwnd, 7, 100, nullptr);
    time.clock.Advance(100);
    InvalidateRect(hwnd, nullptr, FALSE);
    PostMessageW(hwnd, kPing, 1, 0);
    PostMessageW(hwnd, kPing, 2, 0);
    PostQuitMessage(3);
    PostMessageW(hwnd, kPong, 0, 0);

    std::vector<std::pair<UINT, WPARAM>> order;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.emplace_back(m.message, m.wParam);
        // Paint and timer messages are made for as long as their condition holds, so without
        // ValidateRect and KillTimer the loop would never end.
        if (m.message == WM_PAINT) ValidateRect(hwnd, nullptr);
        if (m.message == WM_TIMER) KillTimer(hwnd, 7);
    }
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {kPing, 1}, {kPing, 2}, {kPong, 0}, {WM_QUIT, 3}, {WM_PAINT, 0}, {WM_TIMER, 7}};
    EXPECT_EQ(order, expected);
    DestroyWindow(hwnd);
}

TEST_F(Message, FiltersSelectWindowAndRangeButNotQuit) {
    Recorder a, b;
    HWND first = MakeRecordedWindow(a);
    HWND second = MakeRecordedWindow(b);
    PumpPending();
    PostMessageW(first, kPing, 0, 0);
    PostMessageW(second, kPong, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), kOther, 0, 0);
    MSG m;
    // The window filter picks second's kPong although first's kPing was posted earlier.
    ASSERT_TRUE(PeekMessageW(&m, second, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, kPong);
    // The range filter picks the thread message, which has no window.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, kOther, kOther, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    // A peek without removal leaves the message where it is.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, kPing);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    PostQuitMessage(9);
    ASSERT_TRUE(PeekMessageW(&m, first, kPing, kPing, PM_REMOVE));  // quit passes any filter
    EXPECT_EQ(m.message, WM_QUIT);
    DestroyWindow(first);
    DestroyWindow(second);
}

// GetMessageW answers 0 for WM_QUIT, with the exit code in wParam, and -1 for a null MSG pointer
// or a handle that names no window.
TEST_F(Message, GetMessageAnswersZeroForQuitWithItsCode) {
    PostQuitMessage(42);
    MSG m;
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 42u);
    EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(GetMessageW(&m, reinterpret_cast<HWND>(0x12345), 0, 0), -1);
}

// On the window's own thread SendMessageW calls the procedure at once, ahead of the kPong already
// queued: 21 * 2 = 42.
TEST_F(Message, SentMessagesRunAtOnceOnTheSameThread) {
    Recorder r;
    r.answer = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != kPing) return false;
        result = static_cast<LRESULT>(wParam * 2);
        return true;
    };
    HWND hwnd = MakeRecordedWindow(r);
    PostMessageW(hwnd, kPong, 0, 0);
    EXPECT_EQ(SendMessageW(hwnd, kPing, 21, 0), 42);
    EXPECT_EQ(r.Count(kPing), 1u);
    EXPECT_EQ(r.Count(kPong), 0u);  // still queued
    // No message from another thread is being handled, so InSendMessage is false.
    EXPECT_FALSE(InSendMessage());
    SetLastError(0);
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x12345), kPing, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    DestroyWindow(hwnd);
}

// Trace: the remote handler gets kPing with 4 and sends kPong with 5 back to this thread, which is
// blocked in SendMessageW; here answers 5 * 10 = 50, and the remote adds 100, giving 150.
TEST_F(Message, SendingAcrossThreadsRunsOnTheOwnerAndAnswersBack) {
    Recorder here;
    HWND local = MakeRecordedWindow(here);
    Recorder there;
    std::atomic<bool> inSend{false};
    there.answer = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != kPing) return false;
        inSend = InSendMessage() != FALSE;
        // The sender is blocked in SendMessageW, yet answers this.
        result = SendMessageW(local, kPong, wParam + 1, 0) + 100;
        return true;
    };
    here.answer = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != kPong) return false;
        result = static_cast<LRESULT>(wParam * 10);
        return true;
    };
    WindowThread remote(there);
    EXPECT_EQ(SendMessageW(remote.hwnd(), kPing, 4, 0), 150);
    // On the remote thread the message came from another thread, so InSendMessage was true there.
    EXPECT_TRUE(inSend);
    auto entries = there.Entries();
    auto ping = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.message == kPing; });
    ASSERT_NE(ping, entries.end());
    // Each handler ran on the thread that owns its window.
    EXPECT_EQ(ping->thread, remote.id());
    auto pong = here.Entries();
    auto back = std::find_if(pong.begin(), pong.end(), [](auto& e) { return e.message == kPong; });
    ASSERT_NE(back, pong.end());
    EXPECT_EQ(back->thread, GetCurrentThreadId());
    DestroyWindow(local);
}

// kPong is posted before kPing is sent, but the window's thread does not pump until go is set; it
// must then answer the sent kPing before it returns the posted kPong.
TEST_F(Message, AWaitingThreadAnswersSentMessagesBeforePostedOnes) {
    ManualClockScope time;  // lets the test see when both threads are blocked
    Recorder r;
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hwnd = nullptr;
    DWORD owner = 0;
    TestThread ui([&] {
        hwnd = MakeRecordedWindow(r, WS_POPUP);
        owner = GetCurrentThreadId();
        SetEvent(made);
        WaitForSingleObject(go, INFINITE);  // not pumping yet
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
        DestroyWindow(hwnd);
    });
    WaitForSingleObject(made, INFINITE);
    PostMessageW(hwnd, kPong, 0, 0);
    TestThread sender([&] { SendMessageW(hwnd, kPing, 0, 0); });
    // Two waiters mean that the sender is blocked in SendMessageW with its message queued, and
    // that the window's thread is blocked on go.
    ASSERT_TRUE(time.clock.WaitForWaiters(2));  // the window's thread and the sender
    SetEvent(go);
    // The send is answered before WM_QUIT is posted, so the quit request cannot end the loop
    // first.
    sender.Join();
    PostThreadMessageW(owner, WM_QUIT, 0, 0);
    ui.Join();
    EXPECT_EQ(r.Messages({kPing, kPong}), (std::vector<UINT>{kPing, kPong}));
    CloseHandle(go);
    CloseHandle(made);
}

TEST_F(Message, WindowsGoWithTheirThreadAndSendsToThemFail) {
    Recorder r;
    HWND hwnd = nullptr;
    DWORD id = 0;
    {
        // The test expects this thread to have ended when the block closes, taking its window and
        // queue with it.
        TestThread t([&] {
            hwnd = MakeRecordedWindow(r);
            id = GetCurrentThreadId();
        });
    }
    EXPECT_FALSE(IsWindow(hwnd));
    SetLastError(0);
    // A send to the gone window answers 0 with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(SendMessageW(hwnd, kPing, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageW(hwnd, kPing, 0, 0));
    SetLastError(0);
    // The ended thread has no queue, so posting to its id fails with ERROR_INVALID_THREAD_ID.
    EXPECT_FALSE(PostThreadMessageW(id, kPing, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(Message, PostingRefusesPointersAndUnknownTargets) {
    Recorder r;
    HWND hwnd = MakeRecordedWindow(r);
    SetLastError(0);
    // WM_SETTEXT carries a pointer in lParam, so it can only be sent; posting it fails with
    // ERROR_MESSAGE_SYNC_ONLY.
    EXPECT_FALSE(PostMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x")));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x12345), kPing, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_TRUE(PostMessageW(nullptr, kPing, 0, 0));  // a null window is the calling thread
    MSG m;
    // A window filter of -1 asks only for messages that have no window, which finds the kPing
    // posted with a null window.
    ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, kPing);
    DestroyWindow(hwnd);
    // Messages left for a destroyed window go with it.
    HWND gone = MakeRecordedWindow(r);
    PostMessageW(gone, kOther, 0, 0);
    DestroyWindow(gone);
    // The kOther left for the destroyed window can no longer be retrieved.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, kOther, kOther, PM_REMOVE));
}

namespace {
// Atomic, because a timer callback could run on a thread other than the test's.
std::atomic<int> g_timerCalls{0};
void CALLBACK CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_timerCalls; }
}  // namespace

// The posted WM_TIMER names a callback in lParam, but no timer with that callback was set, so
// dispatch does not call it.
TEST_F(Message, DispatchCallsOnlyRegisteredTimerCallbacks) {
    ManualClockScope time;
    g_timerCalls = 0;
    // A posted WM_TIMER carrying a made-up callback is not called.
    PostThreadMessageW(GetCurrentThreadId(), WM_TIMER, 5, reinterpret_cast<LPARAM>(&CountingTimerProc));
    PumpPending();
    EXPECT_EQ(g_timerCalls, 0);
    // With no window and id 0, SetTimer answers a new id that is not zero, which KillTimer later
    // takes.
    const UINT_PTR id = SetTimer(nullptr, 0, 50, &CountingTimerProc);
    ASSERT_NE(id, 0u);
    // Moving the clock by the period makes the timer due, so PumpPending dispatches one WM_TIMER
    // and the callback runs once.
    time.clock.Advance(50);
    PumpPending();
    EXPECT_EQ(g_timerCalls, 1);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(Message, MsgWaitEndsForInputOfTheMaskOrAnObject) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PostThreadMessageW(GetCurrentThreadId(), kPing, 0, 0);
    // Posted input does not end a wait that asks only for sent messages.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_SENDMESSAGE), WAIT_TIMEOUT);
    // WAIT_OBJECT_0 plus the handle count (1) means that input of the mask is waiting.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    DrainQueue();
    SetEvent(event);
    // With the queue drained, the set event ends the wait as WAIT_OBJECT_0.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    // The test expects waiting for all objects together with input to answer WAIT_FAILED.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, TRUE, 0, QS_ALLINPUT), WAIT_FAILED);

    // A message sent from another thread ends a QS_SENDMESSAGE wait.
    ResetEvent(event);
    Recorder r;
    HWND hwnd = MakeRecordedWindow(r);
    TestThread sender([&] { SendMessageW(hwnd, kPing, 0, 0); });
    // A message sent from another thread ends a QS_SENDMESSAGE wait as input, WAIT_OBJECT_0 + 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0 + 1);
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);  // answers the sent message
    sender.Join();
    EXPECT_EQ(r.Count(kPing), 1u);
    DestroyWindow(hwnd);
    CloseHandle(event);
}

// Both window threads are blocked in GetMessageW, each with one waiter on its own queue. Each case
// acts on a's window and waits until a has handled the message; b's recorder must not grow.
TEST_F(Message, AThreadWaitingForInputIsWokenByWhatConcernsItsOwnQueueOnly) {
    ManualClockScope time;  // lets the test see when both threads are blocked
    Recorder mine, other;
    WindowThread a(mine), b(other);
    const auto listeners = [](DWORD thread) {
        std::lock_guard lock(WaitHubMutex());
        // WaitsOn counts the waits made on a queue object; it is read under the hub mutex that
        // guards the queues.
        return WaitsOn(UiCore::QueueOf(thread));
    };
    struct Case {
        const char* what;
        UINT delivered;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a message posted to its window", kPing, [&] { PostMessageW(a.hwnd(), kPing, 0, 0); }},
        {"a message sent to its window", kPong, [&] { SendMessageW(a.hwnd(), kPong, 0, 0); }},
        {"its window to be painted", WM_PAINT, [&] { InvalidateRect(a.hwnd(), nullptr, TRUE); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins only once both threads are blocked again after the case before.
        ASSERT_TRUE(time.clock.WaitForWaiters(2));
        EXPECT_EQ(listeners(a.id()), 1u);
        EXPECT_EQ(listeners(b.id()), 1u);
        const size_t otherBefore = other.Entries().size();
        // The spy is made before the action, so a delivery that comes at once is still counted.
        Automation::MessageSpy spy(a.hwnd(), c.delivered);
        c.act();
        ASSERT_TRUE(spy.WaitFor(1)) << "the thread was never woken";
        EXPECT_EQ(other.Entries().size(), otherBefore);
    }
}

TEST_F(Message, SpiesCountDeliveriesAndWaitForThem) {
    Recorder r;
    WindowThread remote(r);
    // The spy counts only kOther, so the kPing posted first is not among what it has seen.
    Automation::MessageSpy spy(remote.hwnd(), kOther);
    PostMessageW(remote.hwnd(), kPing, 0, 0);
    PostMessageW(remote.hwnd(), kOther, 1, 0);
    PostMessageW(remote.hwnd(), kOther, 2, 0);
    ASSERT_TRUE(spy.WaitFor(2));
    // Seen() keeps deliveries in order: index 1 is the second kOther, with wParam 2.
    EXPECT_EQ(spy.Seen()[1].wParam, 2u);
    // No third kOther comes, and a zero timeout answers false at once.
    EXPECT_FALSE(spy.WaitFor(3, std::chrono::milliseconds(0)));
    EXPECT_TRUE(Automation::WaitForIdle(remote.hwnd()));
}
