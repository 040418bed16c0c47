// Kernel objects behind HANDLEs: one process-wide table maps each handle to
// the object it names, so CloseHandle works for every kind (events, threads,
// files, device pipes) and a stale or forged handle is refused, not followed.
#pragma once

#include <memory>

#include "Platform/base/WinTypes.h"

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Registers an object and returns its new handle (never null, never
// INVALID_HANDLE_VALUE, never reused within the process).
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);

// The object behind `h`, or null when `h` names nothing.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);

// The object behind `h` when it is a T; null otherwise.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h) {
    return std::dynamic_pointer_cast<T>(LookupHandle(h));
}

// Drops the handle; the object lives on while other owners hold it.
// Fails with ERROR_INVALID_HANDLE for an unknown handle.
BOOL WINAPI CloseHandle(HANDLE h);
