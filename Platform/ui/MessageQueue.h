// The message queue of one thread: posted messages, messages sent from other
// threads and waiting for their answer, the quit request, timers and hooks.
// Guarded by the hub mutex, like the windows.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/ui/UiTypes.h"

// A message sent from another thread (or a call to run here), with its answer.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<void()> call;
    LRESULT result = 0;
    bool done = false;
};

struct TimerEntry {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    uint64_t due;  // on the current clock
    TIMERPROC proc;
};

struct HookEntry {
    HHOOK handle;
    HOOKPROC proc;
};

class MessageQueue {
public:
    explicit MessageQueue(DWORD threadId) : m_threadId(threadId) {}
    DWORD ThreadId() const { return m_threadId; }

    std::deque<MSG> m_posted;
    std::deque<std::shared_ptr<SentMessage>> m_sends;
    bool m_quit = false;
    int m_quitCode = 0;
    std::vector<TimerEntry> m_timers;
    std::vector<HookEntry> m_cbtHooks;  // newest last
    int m_sendDepth = 0;  // messages from other threads being handled now
    bool m_waiting = false;  // blocked until input arrives
    bool m_dead = false;  // the thread has ended
    HWND m_focus = nullptr;
    HWND m_active = nullptr;
    LONG m_messageTime = 0;

private:
    const DWORD m_threadId;
};

namespace UiCore {

// The calling thread's queue, made on first use; call without the hub mutex.
std::shared_ptr<MessageQueue> CurrentQueue();
// The queue of a thread, or null; call with the hub mutex held.
MessageQueue* QueueOf(DWORD threadId);

}  // namespace UiCore
