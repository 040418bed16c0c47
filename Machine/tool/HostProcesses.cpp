// Reading /proc/<pid>/stat.
#include "Machine/tool/HostProcesses.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The start time is the stat line's 22nd field, the 20th after the program's name.
constexpr size_t kStartTimeField = 19;

}  // namespace

std::optional<HostProcess> ReadHostProcess(pid_t pid) {
    // Ids of zero or below are refused before any /proc path is built from them.
    if (pid <= 0) return std::nullopt;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // A process that has exited leaves no stat file, so the read fails and it counts as absent.
    if (!std::getline(stat, line)) return std::nullopt;
    // "<pid> (<name>) <state> <parent> ...": the name may hold blanks and brackets.
    const size_t name = line.rfind(')');
    // The last ')' ends the name even if the name holds brackets; fields[0] is then the state and
    // fields[1] the parent.
    if (name == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(name + 1));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    // A short line gives nullopt instead of reading past the fields.
    if (fields.size() <= kStartTimeField) return std::nullopt;
    HostProcess process;
    process.pid = pid;
    // Z is a zombie; X is a process being removed.
    process.ended = fields[0] == "Z" || fields[0] == "X";
    process.parent = static_cast<pid_t>(std::stol(fields[1]));
    process.startTicks = std::stoull(fields[kStartTimeField]);
    return process;
}

std::vector<HostProcess> HostProcesses() {
    std::vector<HostProcess> all;
    std::error_code ec;
    // With the error code, an unreadable /proc gives an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are processes; entries such as "self" are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that exits between the listing and the read is left out.
        if (const auto process = ReadHostProcess(static_cast<pid_t>(std::stol(name)))) all.push_back(*process);
    }
    return all;
}
