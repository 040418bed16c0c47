// A service daemon of the machine (spoolerd, devicesd) run as a child of the
// tool: started on this machine (QRN_MACHINE_ROOT set to the root, absolute),
// ready once it says so on the pipe it is given, stopped with SIGTERM.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

class ServiceDaemon {
public:
    // `environment`: NAME=value settings the daemon gets besides this process's.
    ServiceDaemon(std::string name, std::filesystem::path program, std::vector<std::string> environment = {});
    ~ServiceDaemon();  // stops a daemon still running
    ServiceDaemon(const ServiceDaemon&) = delete;
    ServiceDaemon& operator=(const ServiceDaemon&) = delete;

    // For a daemon that outlives this process (`machine start`), before
    // Start: it runs in a session of its own, its output goes to `output`
    // (appended to), and it holds `keepFd` (the machine's lock) as its fd 4.
    void RunApart(int keepFd, std::filesystem::path output);
    // Starts the daemon and waits (at most 30 s) until it listens. False,
    // with `error` saying why, when it could not start or ended first.
    bool Start(std::string& error);
    // SIGTERM, then its exit status (-1 when it was not running).
    int Stop();
    // Leaves the daemon running: this object forgets it. Its process id.
    pid_t Release();
    bool Running() const { return m_pid > 0; }
    // The daemon's host process id while it runs, else -1.
    pid_t Pid() const { return m_pid; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    std::filesystem::path m_program;
    std::vector<std::string> m_environment;
    int m_keepFd = -1;
    std::filesystem::path m_output;
    pid_t m_pid = -1;
};
