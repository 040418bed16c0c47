// The wait hub's mutex and its list of who listens on what.
#include "Platform/base/WaitHub.h"

#include <algorithm>
#include <unordered_map>

#include "Platform/base/NoDestructor.h"

namespace {

// Guarded by the hub mutex. Each key's waiters in order of arrival.
using Listeners = std::unordered_map<WaitKey, std::vector<HubWaiter*>>;

// The hub outlives main: detached threads still ending at exit use it.
Listeners& TheListeners() {
    static NoDestructor<Listeners> listeners;
    return *listeners;
}

}  // namespace

std::mutex& WaitHubMutex() {
    static NoDestructor<std::mutex> m;
    return *m;
}

bool HubWaiter::Concerns(WaitKey) { return true; }

void HubWaiter::Wake() {
    m_woken = true;
    m_wake.notify_one();
}

void HubWaiter::Sleep(std::unique_lock<std::mutex>& hubLock) {
    // Wakes come under the hub mutex, so none falls between the caller's
    // look at its state and this sleep.
    m_woken = false;
    m_wake.wait(hubLock, [&] { return m_woken; });
}

void HubWaiter::SleepUntil(std::unique_lock<std::mutex>& hubLock, std::chrono::steady_clock::time_point realDeadline) {
    m_woken = false;
    m_wake.wait_until(hubLock, realDeadline, [&] { return m_woken; });
}

HubListening::HubListening(HubWaiter& waiter, std::span<const WaitKey> keys) : m_waiter(waiter) {
    m_keys.reserve(keys.size());
    for (WaitKey key : keys)
        if (std::find(m_keys.begin(), m_keys.end(), key) == m_keys.end()) m_keys.push_back(key);
    auto& listeners = TheListeners();
    for (WaitKey key : m_keys) listeners[key].push_back(&m_waiter);
}

HubListening::~HubListening() {
    auto& listeners = TheListeners();
    for (WaitKey key : m_keys) {
        auto it = listeners.find(key);
        auto& waiters = it->second;
        waiters.erase(std::find(waiters.begin(), waiters.end(), &m_waiter));
        if (waiters.empty()) listeners.erase(it);
    }
}

void WakeWaitsOn(WaitKey key) {
    auto& listeners = TheListeners();
    auto it = listeners.find(key);
    if (it == listeners.end()) return;
    for (HubWaiter* waiter : it->second)
        if (waiter->Concerns(key)) waiter->Wake();
}

size_t WaitsOn(WaitKey key) {
    auto& listeners = TheListeners();
    auto it = listeners.find(key);
    return it == listeners.end() ? 0 : it->second.size();
}
