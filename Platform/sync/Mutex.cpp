// Mutexes, unnamed and machine-wide.
#include "Platform/sync/Mutex.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/base/WaitHub.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/sync/NamedMutexFile.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/sync/Thread.h"

namespace {

// The mutexes some thread owns, so that a thread's end can abandon its own;
// guarded by the hub mutex. The pointer identifies an entry, the weak
// reference lets a destroyed mutex drop out.
using OwnedList = std::vector<std::pair<const MutexObject*, std::weak_ptr<MutexObject>>>;
OwnedList& Owned() {
    static NoDestructor<OwnedList> owned;
    return *owned;
}

// Drops this mutex's entry and, in the same pass, every entry whose mutex was destroyed, so the
// list does not fill with dead entries; called with the hub mutex held.
void ForgetOwned(const MutexObject* mutex) {
    std::erase_if(Owned(), [&](const auto& entry) { return entry.first == mutex || entry.second.expired(); });
}

// The named mutexes this process holds, by lock-file path, so that every
// handle of the process to one name shares one object.
struct NameTable {
    // Separate from the hub mutex; CreateMutexW holds it through lookup and file open, so two
    // threads creating one name cannot both open the file.
    std::mutex mutex;
    // Weak references let an object die with its last handle; expired entries are swept at each
    // named create.
    std::map<std::string, std::weak_ptr<MutexObject>> objects;
};
NameTable& Names() {
    static NoDestructor<NameTable> names;
    return *names;
}

// "Global\" and "Local\" name the same namespace here: the machine has one
// session. Any other backslash names a namespace that does not exist.
bool MachineName(std::u16string_view name, std::u16string_view& bare, DWORD& error) {
    // Only the first matching prefix is removed: "Global\Local\x" keeps "Local\x" and fails below
    // with ERROR_PATH_NOT_FOUND.
    for (std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")}) {
        if (name.substr(0, prefix.size()) == prefix) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    if (name.find(u'\\') != std::u16string_view::npos) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    // Checked after stripping, so "Local\" alone is ERROR_INVALID_NAME.
    if (name.empty()) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    bare = name;
    return true;
}

void TakeAtCreation(MutexObject& mutex, DWORD threadId) {
    std::lock_guard lock(WaitHubMutex());
    // For a named mutex, IsSignalledFor first reserves the machine-wide lock. If that fails, the
    // creator simply does not own the mutex.
    if (mutex.IsSignalledFor(threadId)) mutex.Acquire(threadId);
}

}  // namespace

MutexObject::MutexObject(std::unique_ptr<NamedMutexFile> machineFile) : m_machineFile(std::move(machineFile)) {}

MutexObject::~MutexObject() = default;

// Checked in order: this thread already owns it (recursion), another owns it, unnamed or already
// reserved means free. Otherwise the file lock is tried, and the reservation keeps it between this
// check and Acquire or Unreserve, with the file's abandoned mark saved for Acquire.
bool MutexObject::IsSignalledFor(DWORD threadId) {
    if (m_owner == threadId) return true;
    if (m_owner != 0) return false;
    if (!m_machineFile || m_reserved) return true;
    bool abandoned = false;
    if (!m_machineFile->TryLockOwnership(abandoned)) return false;
    m_reserved = true;
    m_reservedAbandoned = abandoned;
    return true;
}

WaitGrant MutexObject::Acquire(DWORD threadId) {
    if (m_owner == threadId) {
        ++m_recursion;
        return WaitGrant::eSignalled;
    }
    m_owner = threadId;
    m_recursion = 1;
    // Cleared on the first new owner, so an abandonment is reported once; for a named mutex the
    // mark saved at reservation replaces it.
    bool abandoned = std::exchange(m_abandoned, false);
    if (m_machineFile) {
        abandoned = std::exchange(m_reservedAbandoned, false);
        m_reserved = false;
        m_machineFile->MarkOwned();
    }
    // Recorded on each fresh ownership, so AbandonMutexesOf can find it if the thread ends still
    // owning.
    Owned().emplace_back(this, weak_from_this());
    return abandoned ? WaitGrant::eAbandoned : WaitGrant::eSignalled;
}

void MutexObject::Unreserve(DWORD) {
    // A reservation that led to no Acquire is given back with eUntouched, leaving the file's state
    // as it was; nothing happens once owned or when nothing is reserved.
    if (m_owner != 0 || !m_reserved) return;
    m_machineFile->UnlockOwnership(NamedMutexFile::Unlock::eUntouched);
    m_reserved = false;
}

// True only for a named mutex, whose state another process can change.
bool MutexObject::NeedsPolling() const { return m_machineFile != nullptr; }

bool MutexObject::Release(DWORD threadId) {
    if (m_owner != threadId) return false;
    // Each release undoes one entry: a mutex entered twice needs two releases, and only reaching
    // zero frees it.
    if (--m_recursion > 0) return true;
    m_owner = 0;
    ForgetOwned(this);
    if (m_machineFile) m_machineFile->UnlockOwnership(NamedMutexFile::Unlock::eReleased);
    return true;
}

bool MutexObject::Abandon(DWORD threadId) {
    if (m_owner != threadId) return false;
    m_owner = 0;
    // Any recursion depth is dropped at once.
    m_recursion = 0;
    // A named mutex keeps the mark in its file, where the next owner in any
    // process finds it.
    if (m_machineFile) m_machineFile->UnlockOwnership(NamedMutexFile::Unlock::eAbandoned);
    else m_abandoned = true;
    return true;
}

void AbandonMutexesOf(DWORD threadId) {
    // Declared before the lock, so these references go only after it is released and no mutex is
    // destroyed under the hub lock.
    std::vector<std::shared_ptr<MutexObject>> seen;  // let go of after the hub lock
    std::unique_lock lock(WaitHubMutex());
    std::vector<MutexObject*> abandoned;
    // One pass removes dead entries and those this thread owned; entries of other owners stay.
    std::erase_if(Owned(), [&](const auto& entry) {
        auto mutex = entry.second.lock();
        if (!mutex) return true;
        seen.push_back(mutex);
        if (!mutex->Abandon(threadId)) return false;
        abandoned.push_back(mutex.get());
        return true;
    });
    // Waiters are woken after the list pass, still under the lock.
    for (MutexObject* mutex : abandoned) WakeWaiters(lock, *mutex);
}

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    const DWORD threadId = GetCurrentThreadId();
    const std::u16string_view fullName = WideView(name);
    // An empty name makes an unnamed mutex no other handle can find.
    if (fullName.empty()) {
        auto mutex = std::make_shared<MutexObject>();
        if (initialOwner) TakeAtCreation(*mutex, threadId);
        HANDLE h = RegisterHandle(std::move(mutex));
        SetLastError(ERROR_SUCCESS);
        return h;
    }
    DWORD error = ERROR_SUCCESS;
    std::u16string_view bare;
    // Overlong names fail before the prefix is parsed.
    if (fullName.size() > MAX_PATH) error = ERROR_FILENAME_EXCED_RANGE;
    else MachineName(fullName, bare, error);
    const std::string stem = error == ERROR_SUCCESS ? NamedMutexFile::FileStem(bare) : std::string();
    // An empty stem means the name cannot become a file name, and it is reported as too long.
    if (error == ERROR_SUCCESS && stem.empty()) error = ERROR_FILENAME_EXCED_RANGE;
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }

    const std::filesystem::path folder = MachineRoot() / "BaseNamedObjects";
    // Keyed by full path, so one bare name under either prefix is one entry.
    const std::string key = (folder / stem).string();
    auto& names = Names();
    std::lock_guard namesLock(names.mutex);
    std::erase_if(names.objects, [](const auto& entry) { return entry.second.expired(); });
    if (auto it = names.objects.find(key); it != names.objects.end()) {
        // Another handle of this process holds the name, so its object is shared and the file is
        // not touched.
        if (auto existing = it->second.lock()) {
            HANDLE h = RegisterHandle(std::move(existing));
            SetLastError(ERROR_ALREADY_EXISTS);
            return h;
        }
    }
    NamedMutexFile::Opened opened = NamedMutexFile::Opened::eCreated;
    // Open reports whether this call created the name or found it existing, and sets error on
    // failure.
    auto file = NamedMutexFile::Open(folder, bare, opened, error);
    if (!file) {
        SetLastError(error);
        return nullptr;
    }
    auto mutex = std::make_shared<MutexObject>(std::move(file));
    // Entered before the handle is registered, so later creates in this process find the object.
    names.objects[key] = mutex;
    // An existing mutex is joined as it is: the request to own it is ignored.
    if (opened == NamedMutexFile::Opened::eCreated && initialOwner) TakeAtCreation(*mutex, threadId);
    HANDLE h = RegisterHandle(std::move(mutex));
    SetLastError(opened == NamedMutexFile::Opened::eExisted ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
    auto mutex = LookupHandleAs<MutexObject>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DWORD threadId = GetCurrentThreadId();
    std::unique_lock lock(WaitHubMutex());
    if (!mutex->Release(threadId)) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Called after every successful release, including one that leaves the mutex still owned;
    // waiters then find it not signalled.
    WakeWaiters(lock, *mutex);
    return TRUE;
}
