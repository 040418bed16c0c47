// The host's processes as /proc shows them: what the tool needs to tell a
// process it recorded or started from another that took its id, and to find
// the processes below one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

struct HostProcess {
    pid_t pid = 0;
    pid_t parent = 0;
    bool ended = false;       // a zombie its parent has not waited for
    uint64_t startTicks = 0;  // clock ticks after boot
};

// The process as it stands; nullopt when there is none with that id.
std::optional<HostProcess> ReadHostProcess(pid_t pid);
// Every process of the host.
std::vector<HostProcess> HostProcesses();
