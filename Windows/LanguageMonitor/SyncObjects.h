// Small owners of platform synchronisation objects: a waitable handle and a
// critical section behind one Wait / Release pair.
#pragma once

#include <string>

#include "Platform/base/WinTypes.h"
#include "Platform/sync/CriticalSectionApi.h"

// "<message>; File: <file>; Line: <line>".
std::string FormatSourceMessage(const std::string& message, const char* file, int line);

class SyncObject {
public:
    // Takes over `handle` (null for none) and closes it when destroyed.
    explicit SyncObject(HANDLE handle = nullptr) : m_handle(handle) {}
    virtual ~SyncObject();
    SyncObject(const SyncObject&) = delete;
    SyncObject& operator=(const SyncObject&) = delete;

    // TRUE only when the object was obtained within `timeoutMs`. Without a
    // handle there is nothing to wait for: throws std::logic_error.
    virtual bool Wait(DWORD timeoutMs);
    virtual bool Release() = 0;

protected:
    HANDLE m_handle;
};

class CriticalSection : public SyncObject {
public:
    CriticalSection();
    ~CriticalSection() override;

    // Enters the section, blocking as long as it takes: the time-out is not used.
    bool Wait(DWORD timeoutMs) override;
    bool Release() override;

private:
    CRITICAL_SECTION m_section;
};

// Holds a SyncObject for a scope.
class SyncLock {
public:
    explicit SyncLock(SyncObject& object) : m_object(object) { m_object.Wait(INFINITE); }
    ~SyncLock() { m_object.Release(); }
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;

private:
    SyncObject& m_object;
};
