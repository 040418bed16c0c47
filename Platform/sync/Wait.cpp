// The wait registry: every blocked wait is listed here while it waits, so a
// thread that signals an object can hand it to the waits it satisfies at that
// moment (which PulseEvent needs), oldest first.
#include "Platform/sync/Wait.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/base/Clock.h"
#include "Platform/base/LastError.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/sync/Thread.h"
#include "Platform/sync/Waitable.h"

namespace {

struct Waiter {
    DWORD threadId;
    const std::vector<std::shared_ptr<Waitable>>& objects;
    bool waitAll;
    bool done = false;
    DWORD result = WAIT_FAILED;
};

// Guarded by the hub mutex, in order of arrival.
std::vector<Waiter*>& Waiters() {
    static NoDestructor<std::vector<Waiter*>> waiters;
    return *waiters;
}

// Satisfies `w` from the objects' present state when it can; hub mutex held.
bool TrySatisfy(Waiter& w) {
    const auto& objects = w.objects;
    if (!w.waitAll) {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (!objects[i]->IsSignalledFor(w.threadId)) continue;
            const WaitGrant grant = objects[i]->Acquire(w.threadId);
            w.result = static_cast<DWORD>((grant == WaitGrant::eAbandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
            w.done = true;
            return true;
        }
        return false;
    }
    size_t signalled = 0;
    while (signalled < objects.size() && objects[signalled]->IsSignalledFor(w.threadId)) ++signalled;
    if (signalled < objects.size()) {
        for (size_t i = 0; i < signalled; ++i) objects[i]->Unreserve(w.threadId);
        return false;
    }
    w.result = WAIT_OBJECT_0;
    bool abandonedSeen = false;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->Acquire(w.threadId) == WaitGrant::eAbandoned && !abandonedSeen) {
            w.result = static_cast<DWORD>(WAIT_ABANDONED_0 + i);
            abandonedSeen = true;
        }
    }
    w.done = true;
    return true;
}

// Objects another process can change report nothing to this process, so
// while such a wait is blocked a ticker wakes the hub every few milliseconds
// of real time. Both guarded by the hub mutex.
size_t g_pollingWaits = 0;
bool g_tickerRunning = false;
constexpr auto kPollInterval = std::chrono::milliseconds(5);

void StartPolling() {
    ++g_pollingWaits;
    if (g_tickerRunning) return;
    g_tickerRunning = true;
    std::thread([] {
        for (;;) {
            std::this_thread::sleep_for(kPollInterval);
            std::lock_guard lock(WaitHubMutex());
            if (g_pollingWaits == 0) {
                g_tickerRunning = false;
                return;
            }
            NotifyWaitHub();
        }
    }).detach();
}

DWORD Fail(DWORD error) {
    SetLastError(error);
    return WAIT_FAILED;
}

DWORD WaitFor(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
              const std::function<bool()>* ready) {
    if ((count == 0 && !ready) || count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles))
        return Fail(ERROR_INVALID_PARAMETER);
    // Declared before the hub lock, so that an object whose last reference
    // this is dies after the lock is given back.
    std::vector<std::shared_ptr<Waitable>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupHandleAs<Waitable>(handles[i]);
        if (!object) return Fail(ERROR_INVALID_HANDLE);
        objects.push_back(std::move(object));
    }
    // Taking an object twice at once is not defined; Windows refuses it.
    if (waitAll) {
        for (size_t i = 0; i < objects.size(); ++i)
            for (size_t j = i + 1; j < objects.size(); ++j)
                if (objects[i] == objects[j]) return Fail(ERROR_INVALID_PARAMETER);
    }
    const bool polling =
        std::any_of(objects.begin(), objects.end(), [](const auto& o) { return o->NeedsPolling(); });

    Waiter w{GetCurrentThreadId(), objects, waitAll};
    std::unique_lock lock(WaitHubMutex());
    if (TrySatisfy(w)) return w.result;
    if (ready && (*ready)()) return WAIT_OBJECT_0 + count;
    if (milliseconds == 0) return WAIT_TIMEOUT;

    auto& waiters = Waiters();
    waiters.push_back(&w);
    if (polling) StartPolling();
    const bool ended = WaitOnHub(lock, milliseconds, [&] { return w.done || TrySatisfy(w) || (ready && (*ready)()); });
    waiters.erase(std::find(waiters.begin(), waiters.end(), &w));
    if (polling) --g_pollingWaits;
    if (w.done) return w.result;
    return ended ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
}

}  // namespace

WaitGrant Waitable::Acquire(DWORD) { return WaitGrant::eSignalled; }

void Waitable::Unreserve(DWORD) {}

bool Waitable::NeedsPolling() const { return false; }

void WakeWaiters(std::unique_lock<std::mutex>& hubLock) {
    (void)hubLock;
    for (Waiter* w : Waiters())
        if (!w->done) TrySatisfy(*w);
    NotifyWaitHub();
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitFor(1, &handle, false, milliseconds, nullptr);
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    return WaitFor(count, handles, waitAll != FALSE, milliseconds, nullptr);
}

DWORD WaitForMultipleObjectsOr(DWORD count, const HANDLE* handles, DWORD milliseconds,
                               const std::function<bool()>& ready) {
    return WaitFor(count, handles, false, milliseconds, &ready);
}
