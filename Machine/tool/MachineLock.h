// One machine folder serves one demo, or one set of services started with
// `machine start`, at a time. The lock is the file "machine.lock" in the
// machine folder, held with flock for the life of the demo or of the started
// services (their daemons inherit it), and its text is the record of who
// holds it: the use ("demo" or "services") on the first line, then one line
// for each process of that use, "<name> <pid> <start ticks>", the start
// ticks telling a reused process id from the process recorded.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RecordedProcess {
    std::string name;  // "machine", "devicesd", "Vigilo.exe"
    pid_t pid = 0;
    uint64_t startTicks = 0;

    // Whether the process recorded still runs (not a zombie, not another
    // process that took its id).
    bool Running() const;
};

struct MachineUse {
    std::string use;  // "demo" or "services"
    std::vector<RecordedProcess> processes;
};

// The process's start time in clock ticks since boot; 0 when it is gone.
uint64_t ProcessStartTicks(pid_t pid);
// This process, as a record names it.
RecordedProcess ThisProcess(std::string name);

class MachineLock {
public:
    // Takes the lock of the machine folder (created when missing) for `use`
    // and writes the record with `process` in it. nullopt, with `busy`
    // saying who holds it and what to do, when the folder is in use.
    static std::optional<MachineLock> Take(std::string_view use, const RecordedProcess& process, std::string& busy);
    ~MachineLock();
    MachineLock(MachineLock&& other) noexcept;
    MachineLock& operator=(MachineLock&&) = delete;
    MachineLock(const MachineLock&) = delete;

    // The lock's descriptor, for a daemon that holds the lock after this
    // process ends.
    int Descriptor() const { return m_fd; }
    // Writes the record anew: `use`, then these processes.
    bool Record(const MachineUse& use);

private:
    explicit MachineLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// The lock file of the machine at MachineRoot().
std::filesystem::path MachineLockFile();
// Who holds the machine's lock as its record says; nullopt when no one holds it.
std::optional<MachineUse> MachineInUse();
// Adds a process to the record of the started services (a program started
// at log-on); false when the record cannot be written.
bool RecordServiceProcess(const RecordedProcess& process);
// What a command that needs the folder to itself says when `use` holds it:
// "a demo is running on var/machine (process N); set QRN_MACHINE_ROOT for another machine".
std::string BusyMessage(const MachineUse& use);
// The machine root as a person typed it: relative to the current folder when under it.
std::string ShownMachineRoot();
