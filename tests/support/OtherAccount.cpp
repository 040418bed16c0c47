// A forked child as another account, and what it reports back over a pipe.
#include "OtherAccount.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace {

// The child's exit statuses that are not the body's.
constexpr int kDropFailed = 120;

// Partial writes are continued and EINTR is retried. Any other error, or a zero write, silently
// ends the report, so the report is best effort.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

[[noreturn]] void RunChild(const std::function<std::string()>& body, int report) {
    // The order matters: supplementary groups and the gid must be dropped while still root, before
    // setuid gives up the right to change them. The effective ids are then checked to confirm the
    // drop took hold.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherAccountGid) != 0 || ::setuid(kOtherAccountUid) != 0 ||
        ::geteuid() != kOtherAccountUid || ::getegid() != kOtherAccountGid) {
        // The parent reads this text as the report and sees exit status kDropFailed.
        WriteAll(report, "the child could not become uid/gid 65534");
        ::_exit(kDropFailed);
    }
    std::string failure;
    // Exceptions become report text, so nothing unwinds out of the child into the forked test's
    // own code.
    try {
        failure = body();
    } catch (const std::exception& e) {
        failure = std::string("threw: ") + e.what();
    } catch (...) {
        failure = "threw something that is not an exception";
    }
    // The child exits with 0 only when the body answered an empty string, otherwise with 1.
    WriteAll(report, failure);
    ::_exit(failure.empty() ? 0 : 1);
}

}  // namespace

// Only an effective uid of 0 counts as able to switch accounts.
const char* OtherAccountUnavailable() {
    if (::geteuid() != 0) return "needs root to run code as another Unix account (uid 65534)";
    return nullptr;
}

testing::AssertionResult RunAsOtherAccount(const std::function<std::string()>& body,
                                           std::chrono::milliseconds limit) {
    if (const char* why = OtherAccountUnavailable()) return testing::AssertionFailure() << why;
    int pipeFds[2];
    // O_CLOEXEC keeps the pipe out of programs exec'd later. The report's end is seen only once
    // every write end has closed.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return testing::AssertionFailure() << "no pipe for the child's report";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return testing::AssertionFailure() << "fork failed";
    }
    // The child closes its read end and never returns from RunChild. The parent then closes its
    // own write end, since otherwise its read would never see the end.
    if (child == 0) {
        ::close(pipeFds[0]);
        RunChild(body, pipeFds[1]);
    }
    ::close(pipeFds[1]);

    // The report ends when the child closes its end, that is when it ends.
    std::string report;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The time left is recomputed on each pass, so EINTR retries and many small reads still
        // stop at the one deadline set from `limit`.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{pipeFds[0], POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
        if (rc < 0 && errno == EINTR) continue;
        // A poll result of 0 means the deadline passed with the child still writing or silent, so
        // `ended` stays false.
        if (rc <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means every write end closed. A read error other than EINTR is also taken as
        // the end.
        if (n <= 0) {
            ended = true;
            break;
        }
        report.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    // Only a child that has not ended is killed. Either way it is then reaped below.
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    // waitpid is retried on EINTR until the child is collected.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended)
        return testing::AssertionFailure() << "the child as another account did not end within " << limit.count()
                                           << " ms" << (report.empty() ? "" : ": ") << report;
    if (WIFSIGNALED(status))
        return testing::AssertionFailure() << "the child as another account died of signal " << WTERMSIG(status)
                                           << (report.empty() ? "" : ": ") << report;
    // Success needs both a clean exit and an empty report. A body that answered text exits 1 and
    // fails with that text, and a silent nonzero exit gets the fixed message.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && report.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << (report.empty() ? "the child as another account failed without a word"
                                                          : report);
}
