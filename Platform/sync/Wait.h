// Waiting for kernel objects, with the Win32 results: WAIT_OBJECT_0 + index,
// WAIT_ABANDONED_0 + index, WAIT_TIMEOUT, or WAIT_FAILED and the last error.
#pragma once

#include <functional>

#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"
#include "Platform/base/WinTypes.h"

constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Wait-any answers the first signalled object in array order; wait-all
// takes every object at once or none of them.
DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// A wait-any on `count` objects (0 allowed) that also ends when `ready`
// holds, answering WAIT_OBJECT_0 + count then; the objects are looked at
// first. This is the core of MsgWaitForMultipleObjects, whose `ready` asks
// the thread's message queue. `ready` runs with the hub mutex held: it may
// take other locks only if their holders never wait for the hub mutex, and
// whatever makes it true must wake `readyKey` (WakeWaitsOn).
DWORD WaitForMultipleObjectsOr(DWORD count, const HANDLE* handles, DWORD milliseconds,
                               const std::function<bool()>& ready, WaitKey readyKey);
