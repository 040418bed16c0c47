// The machine folder's lock and its record.
#include "Machine/tool/MachineLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "Machine/tool/HostProcesses.h"
#include "Platform/fs/MachineRoot.h"

namespace {

// Reads the whole file from offset 0 with pread, 512 bytes at a time, so the descriptor's own
// offset is left unchanged. A read error ends the loop and returns what was read so far.
std::string ReadRecordText(int fd) {
    std::string text;
    char buffer[512];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

// The first line is the use. Each later line that parses as name, pid and start ticks becomes a
// process, and any other line is skipped. Empty text gives an empty use and no processes.
MachineUse ParseRecord(const std::string& text) {
    MachineUse use;
    std::istringstream lines(text);
    std::getline(lines, use.use);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        RecordedProcess process;
        if (words >> process.name >> process.pid >> process.startTicks) use.processes.push_back(process);
    }
    return use;
}

// Writes the text that ParseRecord reads back: a "services" use with one process gives
// "services\nspoolerd 42 1234\n".
std::string RecordText(const MachineUse& use) {
    std::string text = use.use + "\n";
    for (const auto& p : use.processes)
        text += p.name + " " + std::to_string(p.pid) + " " + std::to_string(p.startTicks) + "\n";
    return text;
}

// Loops until every byte is out, because write may take fewer bytes than asked. EINTR is retried.
// A zero result counts as failure, so the loop cannot spin.
bool WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

uint64_t ProcessStartTicks(pid_t pid) {
    const auto process = ReadHostProcess(pid);
    return process ? process->startTicks : 0;
}

// A pid alone could match a newer process that reused the id. The start ticks must also match, and
// a process that has ended counts as not running.
bool RecordedProcess::Running() const {
    const auto process = ReadHostProcess(pid);
    return process && !process->ended && process->startTicks == startTicks;
}

RecordedProcess ThisProcess(std::string name) { return {std::move(name), getpid(), ProcessStartTicks(getpid())}; }

std::filesystem::path MachineLockFile() { return MachineRoot() / "machine.lock"; }

// With root /home/u/proj/var/machine and /home/u/proj as the current folder, this shows
// "var/machine". From /home/u/other the relative path starts with "..", and from the root itself
// it is ".", so both show the absolute root. It also shows the absolute root when the current
// folder cannot be read.
std::string ShownMachineRoot() {
    std::error_code ec;
    const auto root = MachineRoot().lexically_normal();
    const auto here = std::filesystem::current_path(ec);
    if (ec) return root.string();
    const auto relative = root.lexically_relative(here);
    const bool below = !relative.empty() && *relative.begin() != ".." && relative != ".";
    return below ? relative.string() : root.string();
}

std::string BusyMessage(const MachineUse& use) {
    const std::string root = ShownMachineRoot();
    const std::string another = "set QRN_MACHINE_ROOT for another machine";
    std::string processes;
    for (const auto& p : use.processes) {
        if (!processes.empty()) processes += ", ";
        // For a demo each process shows as "process 42". For services each shows as "spoolerd
        // process 42". Any other use gets the short message without a process list.
        processes += (use.use == "demo" ? "" : p.name + " ") + "process " + std::to_string(p.pid);
    }
    if (use.use == "demo") return "a demo is running on " + root + " (" + processes + "); " + another;
    if (use.use == "services")
        return "the services of machine start are running on " + root + " (" + processes + "); run machine stop, or " +
               another;
    return "the machine at " + root + " is in use; " + another;
}

std::optional<MachineLock> MachineLock::Take(std::string_view use, const RecordedProcess& process, std::string& busy) {
    std::error_code ec;
    // The error is ignored; a root that could not be made shows up as the open failure below.
    std::filesystem::create_directories(MachineRoot(), ec);
    const int fd = open(MachineLockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        busy = "cannot open the machine's lock " + MachineLockFile().string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. Only in that
    // case is the holder's record read for the message.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        busy = error == EWOULDBLOCK ? BusyMessage(ParseRecord(ReadRecordText(fd)))
                                    : "cannot lock " + MachineLockFile().string() + ": " + std::strerror(error);
        close(fd);
        return std::nullopt;
    }
    // From here the lock owns fd, so any return below closes it through the destructor and
    // releases the lock.
    MachineLock lock(fd);
    if (!lock.Record(MachineUse{std::string(use), {process}})) {
        busy = "cannot write the machine's lock " + MachineLockFile().string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return lock;
}

// The moved-from lock is left with -1, so only one destructor closes the descriptor.
MachineLock::MachineLock(MachineLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

MachineLock::~MachineLock() {
    if (m_fd >= 0) close(m_fd);
}

bool MachineLock::Record(const MachineUse& use) {
    // Truncates first, so a shorter record leaves no tail of the old one. The lseek back to 0 is
    // needed because write goes at the current offset.
    return ftruncate(m_fd, 0) == 0 && lseek(m_fd, 0, SEEK_SET) == 0 && WriteAll(m_fd, RecordText(use));
}

std::optional<MachineUse> MachineInUse() {
    const int fd = open(MachineLockFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<MachineUse> use;
    // A shared lock is granted only while no one holds the lock itself.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) use = ParseRecord(ReadRecordText(fd));
    close(fd);
    return use;
}

bool RecordServiceProcess(const RecordedProcess& process) {
    // Opens without O_CREAT, so this returns false when no lock file exists. It appends to the
    // record without taking the lock.
    const int fd = open(MachineLockFile().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    // Appended: the line goes after the record, whoever else appends.
    const bool written =
        WriteAll(fd, process.name + " " + std::to_string(process.pid) + " " + std::to_string(process.startTicks) + "\n");
    close(fd);
    return written;
}
