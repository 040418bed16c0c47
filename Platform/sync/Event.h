// Events: manual-reset (stays signalled until reset, releases every waiter)
// and auto-reset (releases one waiter and resets). PulseEvent releases the
// threads waiting at that moment (all of them, or one for an auto-reset
// event) and leaves the event reset; a pulse nobody waits for is lost.
#pragma once

#include "Platform/base/WinTypes.h"
#include "Platform/sync/SecurityAttributes.h"
#include "Platform/sync/Waitable.h"

class EventObject final : public Waitable {
public:
    EventObject(bool manualReset, bool initialState) : m_manualReset(manualReset), m_signalled(initialState) {}

    bool IsSignalledFor(DWORD threadId) override;
    WaitGrant Acquire(DWORD threadId) override;

    void Set();
    void Reset();
    void Pulse();

private:
    const bool m_manualReset;
    bool m_signalled;  // guarded by the hub mutex
};

// Events are unnamed: a name fails with ERROR_NOT_SUPPORTED, since events of
// this layer cannot be shared with another process.
HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);
BOOL WINAPI PulseEvent(HANDLE event);
