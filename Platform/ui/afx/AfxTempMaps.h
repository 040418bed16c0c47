// Wrappers the framework makes for handles it does not own (CWnd::FromHandle,
// CDC::FromHandle, CBrush::FromHandle...): one per handle and thread, kept
// until AfxDeleteTempMaps, and always let go of their handle before they go.
#pragma once

#include <memory>
#include <unordered_map>

// Frees them, unless a message handler of this thread is still running: a
// handler that runs a modal loop keeps the wrappers it holds through the
// loop's idle moments.
void AfxDeleteTempMaps();

namespace AfxTemp {

using Cleaner = void (*)();
void RegisterCleaner(Cleaner cleaner);

// Marks a message handler running on this thread (AfxWndProc).
class HandlerScope {
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

template <class T, class H>
class TempMap {
public:
    // Puts a handle into a wrapper, or (with a null handle) takes it out again.
    using Setter = void (*)(T&, H);
    explicit TempMap(Setter set) : m_set(set) {}
    ~TempMap() { Clear(); }
    TempMap(const TempMap&) = delete;
    TempMap& operator=(const TempMap&) = delete;

    T* Wrap(H handle) {
        if (!handle) return nullptr;
        auto& slot = m_map[handle];
        if (!slot) {
            slot = std::make_unique<T>();
            m_set(*slot, handle);
        }
        return slot.get();
    }
    void Clear() {
        for (auto& entry : m_map) m_set(*entry.second, H{});
        m_map.clear();
    }

private:
    Setter m_set;
    std::unordered_map<H, std::unique_ptr<T>> m_map;
};

// The calling thread's map for T, registered for AfxDeleteTempMaps on first use.
template <class T, class H, void (*Set)(T&, H)>
TempMap<T, H>& MapFor() {
    thread_local TempMap<T, H> map(Set);
    thread_local bool registered = false;
    if (!registered) {
        registered = true;
        RegisterCleaner([] { MapFor<T, H, Set>().Clear(); });
    }
    return map;
}

}  // namespace AfxTemp
