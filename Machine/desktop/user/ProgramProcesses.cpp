// Looking for a program's process in /proc.
#include "Machine/desktop/user/ProgramProcesses.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "Machine/tool/HostProcesses.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"

namespace {

// The machine a process works on; nullopt when its environment cannot be read.
std::optional<std::string> MachineOf(const std::filesystem::path& process) {
    // Binary mode keeps the NUL bytes that separate the entries. A file that cannot be opened,
    // such as one for a process that has gone or cannot be read, gives nullopt.
    std::ifstream in(process / "environ", std::ios::binary);
    if (!in) return std::nullopt;
    const std::string environment{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr std::string_view kRoot = "QRN_MACHINE_ROOT=";
    for (size_t at = 0; at < environment.size();) {
        // Each entry runs up to the next NUL. The last entry may lack one, so find's npos is
        // clamped to the end. For "A=1\0QRN_MACHINE_ROOT=/m\0" the second entry yields "/m".
        const size_t end = std::min(environment.find('\0', at), environment.size());
        const std::string_view entry(environment.data() + at, end - at);
        if (entry.starts_with(kRoot)) return std::string(entry.substr(kRoot.size()));
        at = end + 1;
    }
    // When the environment has no such variable, the result is an empty string rather than
    // nullopt.
    return std::string();
}

}  // namespace

bool ProgramRunsOnThisMachine(std::u16string_view program) {
    // The kernel keeps the first 15 bytes of a program's file name.
    const std::string name = Utf16ToUtf8(program).substr(0, 15);
    // Both this root and each process's root are normalised lexically, so differing spellings of
    // the same path, such as ones with "." parts or doubled separators, compare equal.
    const auto root = MachineRoot().lexically_normal();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        // Only the all-digit entries of /proc are processes; entries such as "self" are skipped.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        // comm holds the truncated name on one line, so it is compared with the first 15 bytes of
        // the program's name.
        if (!std::getline(comm, command) || command != name) continue;
        // A zombie has ended.
        const auto process = ReadHostProcess(static_cast<pid_t>(std::stol(pid)));
        if (!process || process->ended) continue;
        const auto machine = MachineOf(entry.path());
        if (!machine || std::filesystem::path(*machine).lexically_normal() == root) return true;
    }
    return false;
}

// Existence is checked before the open so that the probe file is removed only when the open
// created it. An existing file is opened without O_TRUNC, so it is left as it was.
std::string WhyPictureUnwritable(const std::filesystem::path& file) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot write " + file.string() + ": " + std::strerror(errno);
    close(fd);
    if (!existed) std::filesystem::remove(file, ec);
    return {};
}
