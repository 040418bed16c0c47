// The demo's signal thread: the handler only writes the signal's number
// into a pipe, which the thread reads.
#include "Machine/tool/DemoInterrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "Machine/tool/ProcessTree.h"

namespace {

using namespace std::chrono_literals;

// A program the demo started gets this long to end after SIGTERM.
constexpr auto kGrace = 3s;
// How often the waiting thread looks at its stop.
constexpr int kStopLookMs = 200;

int g_signalPipe = -1;

void OnSignal(int signal) {
    const int saved = errno;
    const char number = static_cast<char>(signal);
    if (write(g_signalPipe, &number, 1) < 0) {
        // Nothing else is safe here; a second signal tries again.
    }
    errno = saved;
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

DemoInterrupt::DemoInterrupt(Told told) : m_told(std::move(told)) {
    AdoptOrphanedDescendants();
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_signalPipe = m_pipe[1];
    Handle(SIGINT, OnSignal);
    Handle(SIGTERM, OnSignal);
    m_thread = std::jthread([this](std::stop_token stop) { Wait(std::move(stop)); });
}

DemoInterrupt::~DemoInterrupt() {
    if (m_pipe[0] < 0) return;
    Handle(SIGINT, SIG_DFL);
    Handle(SIGTERM, SIG_DFL);
    m_thread.request_stop();
    if (m_thread.joinable()) m_thread.join();
    g_signalPipe = -1;
    close(m_pipe[0]);
    close(m_pipe[1]);
}

void DemoInterrupt::Wait(std::stop_token stop) {
    while (!stop.stop_requested()) {
        pollfd p{m_pipe[0], POLLIN, 0};
        if (poll(&p, 1, kStopLookMs) <= 0) continue;
        char number = 0;
        if (read(m_pipe[0], &number, 1) != 1) continue;
        m_told(number, [] { return EndDescendants(kGrace); });
        _exit(128 + number);
    }
}
