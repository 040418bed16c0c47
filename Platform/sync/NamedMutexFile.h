// The machine-wide side of a named mutex: two lock files in the machine's
// object folder (<root>/BaseNamedObjects). Every process holding the name
// keeps a shared flock on "<name>.mutex", so the name exists exactly while
// some process holds it (a process that dies lets go with its descriptors);
// the owning process keeps an exclusive flock on "<name>.owner", whose first
// byte is '1' while owned, so a process that died owning it leaves the mark
// of an abandoned mutex behind.
//
// Opening waits for two locks other processes hold only for a moment: the
// folder's ".guard" and a creator's exclusive lock on "<name>.mutex". Either
// wait gives up after kOpenWaitLimit, so a process that keeps one (stopped,
// or not one of the machine's) cannot hang a program that starts or one that
// is told to end.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"

class NamedMutexFile {
    struct Key {};  // only Open constructs

public:
    enum class Opened { eCreated, eExisted };

    static constexpr std::chrono::milliseconds kOpenWaitLimit{2000};

    // Opens the name in `folder`, creating the files as needed. On failure
    // answers null and sets `error` to a Win32 code: ERROR_TIMEOUT when a
    // lock stayed taken for `waitLimit`.
    static std::unique_ptr<NamedMutexFile> Open(const std::filesystem::path& folder, std::u16string_view name,
                                                Opened& opened, DWORD& error,
                                                std::chrono::milliseconds waitLimit = kOpenWaitLimit);
    // The file name a mutex name is kept under (letters, digits, '-' and '_'
    // as they are, every other byte of its UTF-8 as %XX, so that no name can
    // reach outside the folder); empty when the name is too long for a file.
    static std::string FileStem(std::u16string_view name);

    ~NamedMutexFile();
    NamedMutexFile(const NamedMutexFile&) = delete;
    NamedMutexFile& operator=(const NamedMutexFile&) = delete;

    // Takes machine-wide ownership without blocking; `abandoned` tells whether
    // the last owner ended without releasing.
    bool TryLockOwnership(bool& abandoned);
    // Marks the mutex owned (after a wait took it).
    void MarkOwned();
    enum class Unlock { eReleased, eAbandoned, eUntouched };
    void UnlockOwnership(Unlock how);

    NamedMutexFile(Key, int objectFd, int ownerFd) : m_objectFd(objectFd), m_ownerFd(ownerFd) {}

private:
    void WriteMark(char mark);

    int m_objectFd;
    int m_ownerFd;
    bool m_ownerLocked = false;
};
