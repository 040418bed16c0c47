// Descendants found through /proc.
#include "Machine/tool/ProcessTree.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "Machine/tool/HostProcesses.h"

namespace {

using namespace std::chrono_literals;

// Ended children of this process are reaped, so that they leave the tree.
void ReapEndedChildren() {
    // waitpid(-1, …, WNOHANG) collects any ended child without blocking. The loop stops at 0, when
    // children remain but none has ended, or at -1, when none is left. A reaped child drops out of
    // HostProcesses, so the checks below stop seeing it.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace

// With the subreaper flag set, a process whose parent ends is re-parented to this one rather than
// to init, so the parent links walked in RunningDescendants still reach it.
void AdoptOrphanedDescendants() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

std::vector<pid_t> RunningDescendants() {
    const auto all = HostProcesses();
    // Breadth-first walk over parent links: `found` grows while it is iterated, so each newly
    // found process has its own children searched on a later pass. Example: this process 100 with
    // child 200 and grandchild 300 gives found {100, 200, 300} and running {200, 300}. This
    // process itself is never returned.
    std::vector<pid_t> found{getpid()};
    std::vector<pid_t> running;
    for (size_t at = 0; at < found.size(); ++at)
        for (const auto& process : all) {
            if (process.parent != found[at]) continue;
            found.push_back(process.pid);
            // An ended process stays in `found` so that its children are still searched, but it is
            // not reported as running.
            if (!process.ended) running.push_back(process.pid);
        }
    return running;
}

bool EndDescendants(std::chrono::milliseconds grace) {
    for (pid_t pid : RunningDescendants()) kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        ReapEndedChildren();
        const auto left = RunningDescendants();
        if (left.empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            // Once the grace is over, whatever is left gets SIGKILL, and the loop below waits up
            // to 2 s more for those processes to be reaped.
            for (pid_t pid : left) kill(pid, SIGKILL);
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    // A killed process is gone as soon as its parent sees it.
    for (const auto until = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < until;) {
        ReapEndedChildren();
        if (RunningDescendants().empty()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}
