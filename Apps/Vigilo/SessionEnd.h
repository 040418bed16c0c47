// The end of the user's session for the status monitor, which runs until
// the user logs off: SIGTERM or SIGINT (what the desktop sends at log-off)
// posts WM_QUIT to the thread that made this object, so that the program
// ends its loop, its watcher and its windows in order. Made first in main,
// before any other thread, so that every thread leaves the signals to it.
#pragma once

#include <atomic>
#include <thread>

#include "Platform/base/WinTypes.h"

class SessionEnd {
public:
    SessionEnd();
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    void Wait();

    const DWORD m_threadId;
    std::atomic<bool> m_closing{false};
    std::thread m_waiter;
};
