// Waits for kernel objects: each blocked wait listens on its objects at the
// wait hub, so a thread that signals an object hands it to the waits it
// satisfies at that moment (which PulseEvent needs), oldest first, and wakes
// only them.
#include "Platform/sync/Wait.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/base/WaitHub.h"
#include "Platform/base/LastError.h"
#include "Platform/sync/Thread.h"
#include "Platform/sync/Waitable.h"

namespace {

// One blocked wait for kernel objects. It listens on each object; a thread
// that signals one satisfies the waits it can at that moment, oldest first
// (PulseEvent needs this), and wakes only those.
struct Waiter final : HubWaiter {
    Waiter(DWORD thread, const std::vector<std::shared_ptr<Waitable>>& waited, bool all, WaitKey ready)
        : threadId(thread), objects(waited), waitAll(all), readyKey(ready) {}

    bool Concerns(WaitKey key) override;

    DWORD threadId;
    const std::vector<std::shared_ptr<Waitable>>& objects;
    bool waitAll;
    WaitKey readyKey;  // wakes the wait for its extra condition, or null
    bool done = false;
    DWORD result = WAIT_FAILED;
};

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

bool Waiter::Concerns(WaitKey key) {
    if (key == readyKey) return true;
    return done || TrySatisfy(*this);
}

// Objects another process can change report nothing to this process, so
// while such a wait is blocked a ticker looks at them every few
// milliseconds of real time, on behalf of the waits listening on this key.
// Both guarded by the hub mutex.
const char kPollingKey = 0;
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
            WakeWaitsOn(&kPollingKey);
        }
    }).detach();
}

DWORD Fail(DWORD error) {
    SetLastError(error);
    return WAIT_FAILED;
}

DWORD WaitFor(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
              const std::function<bool()>* ready, WaitKey readyKey) {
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

    std::vector<WaitKey> keys;
    keys.reserve(objects.size() + 2);
    for (const auto& o : objects) keys.push_back(static_cast<const Waitable*>(o.get()));
    if (ready) keys.push_back(readyKey);
    if (polling) keys.push_back(&kPollingKey);

    Waiter w(GetCurrentThreadId(), objects, waitAll, ready ? readyKey : nullptr);
    std::unique_lock lock(WaitHubMutex());
    if (TrySatisfy(w)) return w.result;
    if (ready && (*ready)()) return WAIT_OBJECT_0 + count;
    if (milliseconds == 0) return WAIT_TIMEOUT;

    bool ended = false;
    {
        HubListening listening(w, keys);
        if (polling) StartPolling();
        ended = WaitOnHub(lock, w, milliseconds, [&] { return w.done || TrySatisfy(w) || (ready && (*ready)()); });
        if (polling) --g_pollingWaits;
    }
    if (w.done) return w.result;
    return ended ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
}

}  // namespace

WaitGrant Waitable::Acquire(DWORD) { return WaitGrant::eSignalled; }

void Waitable::Unreserve(DWORD) {}

bool Waitable::NeedsPolling() const { return false; }

void WakeWaiters(std::unique_lock<std::mutex>& hubLock, Waitable& changed) {
    (void)hubLock;
    WakeWaitsOn(static_cast<const Waitable*>(&changed));
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitFor(1, &handle, false, milliseconds, nullptr, nullptr);
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    return WaitFor(count, handles, waitAll != FALSE, milliseconds, nullptr, nullptr);
}

DWORD WaitForMultipleObjectsOr(DWORD count, const HANDLE* handles, DWORD milliseconds,
                               const std::function<bool()>& ready, WaitKey readyKey) {
    return WaitFor(count, handles, false, milliseconds, &ready, readyKey);
}
