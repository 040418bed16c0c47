// Process-wide connection ids.
#include "Platform/ipc/IpcHandler.h"

#include <atomic>

// Atomic counter from 1: distinct across threads, and 0 stays free.
IpcConnectionId NewIpcConnectionId() {
    static std::atomic<IpcConnectionId> next{1};
    return next.fetch_add(1);
}
