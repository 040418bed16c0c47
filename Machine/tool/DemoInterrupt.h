// Ctrl-C and the end of a session for the demo: SIGINT or SIGTERM stops
// everything the demo started and ends the demo with 128 + the signal's
// number (130, 143), after the story has told where it was interrupted.
#pragma once

#include <functional>
#include <thread>

class DemoInterrupt {
public:
    // Ends every descendant of the process: SIGTERM, then SIGKILL after a
    // grace of a few seconds. True when none is left.
    using EndEverything = std::function<bool()>;
    // From now on SIGINT and SIGTERM come to a thread of this object, which
    // calls `told` with the signal and the way to end everything the
    // process started, then ends the process. `told` runs on that thread.
    using Told = std::function<void(int signal, const EndEverything& endEverything)>;
    explicit DemoInterrupt(Told told);
    ~DemoInterrupt();  // the signals' default actions again
    DemoInterrupt(const DemoInterrupt&) = delete;
    DemoInterrupt& operator=(const DemoInterrupt&) = delete;

private:
    void Wait(std::stop_token stop);

    Told m_told;
    int m_pipe[2] = {-1, -1};
    std::jthread m_thread;
};
