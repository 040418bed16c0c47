// The process's handle table.
#include "Platform/base/KernelObject.h"

#include <mutex>
#include <unordered_map>

#include "Platform/base/LastError.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/base/WinError.h"

namespace {

struct HandleTable {
    std::mutex mutex;
    uintptr_t next = 0x100;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
};

// Never destroyed: threads still ending after main has returned close their
// handles on the way out.
HandleTable& Table() {
    static NoDestructor<HandleTable> table;
    return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    const uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE h) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    return it == t.objects.end() ? nullptr : it->second;
}

BOOL WINAPI CloseHandle(HANDLE h) {
    std::shared_ptr<KernelObject> object;
    {
        auto& t = Table();
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        t.objects.erase(it);
    }
    // The object may run its destructor here, outside the table's lock.
    return TRUE;
}
