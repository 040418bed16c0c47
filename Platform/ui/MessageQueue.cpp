// Per-thread message queues: made on a thread's first window call, torn down
// with the thread, taking its windows along as Windows does.
#include "Platform/ui/MessageQueue.h"

#include <unordered_map>

#include "Platform/base/WaitHub.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/sync/Thread.h"
#include "Platform/ui/Window.h"

namespace {

std::unordered_map<DWORD, std::shared_ptr<MessageQueue>>& Queues() {
    static NoDestructor<std::unordered_map<DWORD, std::shared_ptr<MessageQueue>>> queues;
    return *queues;
}

// Owns the thread's queue; its destructor runs when the thread ends.
class QueueOwner {
public:
    explicit QueueOwner(DWORD threadId) : m_queue(std::make_shared<MessageQueue>(threadId)) {
        std::lock_guard lock(WaitHubMutex());
        Queues()[threadId] = m_queue;
    }
    ~QueueOwner() {
        std::vector<std::shared_ptr<Window>> dropped;
        {
            std::lock_guard lock(WaitHubMutex());
            m_queue->m_dead = true;
            // Senders waiting on this thread get 0, as for a window that is gone.
            for (auto& s : m_queue->m_sends) {
                s->done = true;
                WakeWaitsOn(s.get());
            }
            m_queue->m_sends.clear();
            for (HWND h : UiCore::AllWindows()) {
                Window* w = UiCore::FindWindow(h);
                if (w && w->thread == m_queue->ThreadId()) dropped.push_back(UiCore::RemoveWindow(h));
            }
            Queues().erase(m_queue->ThreadId());
            UiCore::Notify();
        }
        // Outside the lock: fonts the dialogs made, and whatever the controls hold.
        for (auto& w : dropped)
            if (w && w->dialog && w->dialog->ownsFont) DeleteObject(w->dialog->font);
    }
    QueueOwner(const QueueOwner&) = delete;
    QueueOwner& operator=(const QueueOwner&) = delete;

    const std::shared_ptr<MessageQueue>& Queue() const { return m_queue; }

private:
    std::shared_ptr<MessageQueue> m_queue;
};

}  // namespace

namespace UiCore {

std::shared_ptr<MessageQueue> CurrentQueue() {
    thread_local QueueOwner owner(GetCurrentThreadId());
    return owner.Queue();
}

MessageQueue* QueueOf(DWORD threadId) {
    auto& queues = Queues();
    auto it = queues.find(threadId);
    return it == queues.end() || it->second->m_dead ? nullptr : it->second.get();
}

}  // namespace UiCore
