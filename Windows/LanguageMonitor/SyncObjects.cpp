// Synchronisation object owners.
#include "Windows/LanguageMonitor/SyncObjects.h"

#include <stdexcept>

#include "Platform/sync/Sync.h"

namespace {

// The line that reports a wait on an object without a handle. Fixed, so
// the message stays the same whatever this file looks like.
constexpr int kNoHandleLine = 105;

}  // namespace

std::string FormatSourceMessage(const std::string& message, const char* file, int line) {
    return message + "; File: " + file + "; Line: " + std::to_string(line);
}

SyncObject::~SyncObject() {
    if (m_handle) CloseHandle(m_handle);
}

bool SyncObject::Wait(DWORD timeoutMs) {
    if (!m_handle) throw std::logic_error(FormatSourceMessage("Invalid state", __FILE__, kNoHandleLine));
    return WaitForSingleObject(m_handle, timeoutMs) == WAIT_OBJECT_0;
}

CriticalSection::CriticalSection() { InitializeCriticalSection(&m_section); }

CriticalSection::~CriticalSection() { DeleteCriticalSection(&m_section); }

bool CriticalSection::Wait(DWORD) {
    EnterCriticalSection(&m_section);
    return true;
}

bool CriticalSection::Release() {
    LeaveCriticalSection(&m_section);
    return true;
}
