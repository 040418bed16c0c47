// Events and their calls.
#include "Platform/sync/Event.h"

#include <memory>

#include "Platform/base/WaitHub.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"

bool EventObject::IsSignalledFor(DWORD) { return m_signalled; }

// A satisfied wait takes the event: an auto-reset event clears itself so each Set releases one
// waiter, while a manual-reset event stays signalled for all of them.
WaitGrant EventObject::Acquire(DWORD) {
    if (!m_manualReset) m_signalled = false;
    return WaitGrant::eSignalled;
}

void EventObject::Set() {
    std::unique_lock lock(WaitHubMutex());
    m_signalled = true;
    WakeWaiters(lock, *this);
}

// Reset wakes nobody, but it still takes the hub lock like Set, so the flag changes in step with
// the waits that test it.
void EventObject::Reset() {
    std::lock_guard lock(WaitHubMutex());
    m_signalled = false;
}

void EventObject::Pulse() {
    std::unique_lock lock(WaitHubMutex());
    // Signalled only while the present waiters are served: an auto-reset
    // event is taken by the first of them, a manual-reset one by all.
    m_signalled = true;
    WakeWaiters(lock, *this);
    m_signalled = false;
}

namespace {

// Looks up the handle as an event and runs the action on it; a handle that is not an event fails
// with ERROR_INVALID_HANDLE and the action does not run.
template <class Action>
BOOL WithEvent(HANDLE handle, Action action) {
    auto event = LookupHandleAs<EventObject>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    action(*event);
    return TRUE;
}

}  // namespace

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    // A named event fails with ERROR_NOT_SUPPORTED; a null or empty name creates an unnamed one.
    if (name && *name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    HANDLE h = RegisterHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
    // The last error is cleared on success, so a caller checking it sees no stale error.
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL WINAPI SetEvent(HANDLE event) {
    return WithEvent(event, [](EventObject& e) { e.Set(); });
}

BOOL WINAPI ResetEvent(HANDLE event) {
    return WithEvent(event, [](EventObject& e) { e.Reset(); });
}

BOOL WINAPI PulseEvent(HANDLE event) {
    return WithEvent(event, [](EventObject& e) { e.Pulse(); });
}
