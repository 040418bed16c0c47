// Service daemons as child processes.
#include "Machine/tool/ServiceDaemon.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Machine/tool/SpawnSignals.h"
#include "Platform/fs/MachineRoot.h"

// This process's own environment, copied below into the daemon's.
extern char** environ;

namespace {

// The poll timeout for each wait on the ready pipe.
constexpr int kReadyWaitMs = 30'000;

}  // namespace

ServiceDaemon::ServiceDaemon(std::string name, std::filesystem::path program, std::vector<std::string> environment)
    : m_name(std::move(name)), m_program(std::move(program)), m_environment(std::move(environment)) {}

// A daemon that was started and not released is stopped when the object goes away.
ServiceDaemon::~ServiceDaemon() { Stop(); }

bool ServiceDaemon::Start(std::string& error) {
    // A daemon that is already running counts as started.
    if (m_pid > 0) return true;
    int ready[2];
    // Both ends of the pipe are close-on-exec. adddup2 onto fd 3 gives the daemon a copy without
    // that flag, so only fd 3 survives the exec.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    // The daemon's end stays open across exec; the tool's end does not.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    // Every descriptor from firstClosed upward is closed in the child. With a lock descriptor, the
    // lock occupies fd 4 and closing starts at 5.
    int firstClosed = 4;
    if (m_keepFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, m_keepFd, 4);
        firstClosed = 5;
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);
    // Without RunApart, the daemon shares the tool's stdin, stdout and stderr.
    if (!m_output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    // A daemon that outlives the tool leaves its session.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SetFreshSignalState(attributes, m_keepFd >= 0 ? POSIX_SPAWN_SETSID : 0);

    // The machine root comes first, then the given settings, then the inherited ones whose names
    // are not already set. A given FOO=1 hides an inherited FOO=2, and the check for '=' keeps an
    // inherited FOOBAR from being taken for FOO.
    std::vector<std::string> env{"QRN_MACHINE_ROOT=" + MachineRoot().string()};
    env.insert(env.end(), m_environment.begin(), m_environment.end());
    // This process's settings, except those given above.
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        const bool given = std::any_of(env.begin(), env.end(), [&](const std::string& g) {
            return g.size() > name.size() && g.compare(0, name.size(), name) == 0 && g[name.size()] == '=';
        });
        if (!given) env.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = m_program.string(), flag = "--notify-fd", fd = "3";
    char* argv[] = {program.data(), flag.data(), fd.data(), nullptr};
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The tool closes its write end so that read returns end of file once the daemon closes fd 3
    // or exits.
    close(ready[1]);
    if (rc != 0) {
        close(ready[0]);
        m_pid = -1;
        error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    // "ready\n" once it listens; end of file when it ended first.
    std::string said;
    pollfd p{ready[0], POLLIN, 0};
    // Reads until a newline, end of file, a read error, or a poll that times out or fails. The 30
    // s limit applies to each poll.
    while (said.find('\n') == std::string::npos && poll(&p, 1, kReadyWaitMs) > 0) {
        char buffer[16];
        const ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, static_cast<size_t>(n));
    }
    close(ready[0]);
    // Anything but exactly "ready\n" stops the child. The exit status is reported when one is
    // known.
    if (said != "ready\n") {
        const int status = Stop();
        error = m_name + " did not start" + (status >= 0 ? " (exit status " + std::to_string(status) + ")" : "");
        return false;
    }
    return true;
}

// Takes effect only if called before Start.
void ServiceDaemon::RunApart(int keepFd, std::filesystem::path output) {
    m_keepFd = keepFd;
    m_output = std::move(output);
}

// After Release, Stop and the destructor no longer touch the process.
pid_t ServiceDaemon::Release() {
    const pid_t pid = m_pid;
    m_pid = -1;
    return pid;
}

int ServiceDaemon::Stop() {
    if (m_pid <= 0) return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Blocks until the child is reaped, retrying when a signal interrupts the wait.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    // Returns the exit code, or 128 plus the signal number: ended by SIGTERM (15), it gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
