// Test fixtures for windows: a window procedure that records what it gets,
// threads that run a message loop, and a manual clock in force for a scope.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/base/Clock.h"
#include "Platform/sync/Thread.h"
#include "Platform/ui/WinUser.h"

// What a recording window saw, and an optional answer of its own.
struct Recorder {
    struct Entry {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        DWORD thread;
    };
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> answer;  // true: handled, with the result

    void Add(UINT message, WPARAM wParam, LPARAM lParam) {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(Entry{message, wParam, lParam, GetCurrentThreadId()});
    }
    std::vector<Entry> Entries() {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    // The messages seen, in order, among those of interest.
    std::vector<UINT> Messages(std::initializer_list<UINT> interesting) {
        std::vector<UINT> out;
        for (auto& e : Entries())
            for (UINT m : interesting)
                if (e.message == m) out.push_back(e.message);
        return out;
    }
    size_t Count(UINT message) {
        size_t n = 0;
        for (auto& e : Entries()) n += e.message == message;
        return n;
    }

private:
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

inline LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* r = reinterpret_cast<Recorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (r) {
        r->Add(message, wParam, lParam);
        LRESULT result = 0;
        if (r->answer && r->answer(hwnd, message, wParam, lParam, result)) return result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

inline HWND MakeRecordedWindow(Recorder& r, DWORD style = WS_POPUP | WS_VISIBLE, HWND parent = nullptr,
                               int id = 0, RECT rect = RECT{10, 10, 110, 90}) {
    return CreateWindowWithProcW(0, &RecorderProc, u"recorded", style, rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, &r);
}

// Takes everything out of the calling thread's queue, the quit request included.
inline void DrainQueue() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
    }
}

// Pumps the calling thread's queue until it is empty.
inline void PumpPending() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) break;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// A thread joined when the object goes.
class TestThread {
public:
    template <class F>
    explicit TestThread(F body) : m_thread(std::move(body)) {}
    ~TestThread() { Join(); }
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::thread m_thread;
};

// A manual clock in force while the object lives.
struct ManualClockScope {
    ManualClock clock;
    ManualClockScope() { SetClock(&clock); }
    ~ManualClockScope() { SetClock(nullptr); }
    ManualClockScope(const ManualClockScope&) = delete;
    ManualClockScope& operator=(const ManualClockScope&) = delete;
};
