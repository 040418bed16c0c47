// The one owner of a handle of some kind: move-only, and closes what it holds
// when it goes. Each kind names its invalid value and its closing call.
#pragma once

#include <unistd.h>

#include <utility>

template <class Handle, Handle kInvalid, auto Close>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : m_handle(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle get() const { return m_handle; }
    bool valid() const { return m_handle != kInvalid; }
    explicit operator bool() const { return valid(); }
    // The handle, no longer owned.
    Handle release() { return std::exchange(m_handle, kInvalid); }
    // Closes what is held and takes `handle`.
    void reset(Handle handle = kInvalid) {
        const Handle old = std::exchange(m_handle, handle);
        if (old != kInvalid) Close(old);
    }

private:
    Handle m_handle = kInvalid;
};

inline void CloseFileDescriptor(int fd) { ::close(fd); }

// A host file descriptor; -1 holds none, as open() answers a failure.
using UniqueFd = UniqueHandle<int, -1, CloseFileDescriptor>;
