/*
 * Runs programs as child processes whose output goes to a log file, polls waitpid until the child
 * ends or a deadline passes, then reads the log back as lines. RunProgram and RunMachine are
 * one-shot: the log is named by NextLog beside the machine root, the child is killed when it
 * outlasts its timeout, and the log is removed afterwards. RunningTool keeps the process and its
 * log for tests that signal it while it runs; its destructor kills whatever Wait has not reaped.
 */
#include "ToolRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "Machine/desktop/user/ProgramProcesses.h"
#include "Machine/tool/PrintRun.h"
#include "Platform/fs/MachineRoot.h"

namespace {

using namespace std::chrono_literals;

// A file that cannot be opened yields an empty vector, since the failed stream ends the loop at
// once.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// With its output in `log` alone: the file is emptied first.
pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const std::filesystem::path& log) {
    // Truncating first keeps lines from an earlier run at the same path out of this run's output.
    std::ofstream(log, std::ios::trunc);
    std::string error;
    return StartHostProgram(program, arguments, {}, log, error);
}

// Polls with WNOHANG every 20 ms; a signal's death maps to 128 plus the signal, so SIGINT (2)
// gives 130 and SIGTERM (15) gives 143. The log is read whether or not the child ended.
ToolRun WaitFor(pid_t pid, const std::filesystem::path& log, std::chrono::milliseconds timeout) {
    ToolRun run;
    int status = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + timeout;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.ended = true;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(20ms);
    }
    run.lines = ReadLines(log);
    return run;
}

// The counter is shared by every call in this process: for a root /tmp/x/machine the first log is
// /tmp/x/machine-tool-1.log, beside the machine folder rather than inside it.
std::filesystem::path NextLog() {
    static int n = 0;
    return MachineRoot().parent_path() / (MachineRoot().filename().string() + "-tool-" + std::to_string(++n) + ".log");
}

}  // namespace

bool ToolRun::Said(std::string_view text) const {
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string ToolRun::Text() const {
    std::string text = error;
    for (const auto& line : lines) text += "\n  | " + line;
    return text;
}

// A failed start returns status -1 with the reason in error. On timeout the child gets SIGKILL and
// a blocking waitpid reaps it; ended stays false.
ToolRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   std::chrono::milliseconds timeout) {
    const auto log = NextLog();
    const pid_t pid = Spawn(program, arguments, log);
    if (pid < 0) return ToolRun{false, -1, {}, "cannot start " + program.string()};
    ToolRun run = WaitFor(pid, log, timeout);
    if (!run.ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        run.error = program.filename().string() + " did not end in time";
    }
    std::error_code ec;
    std::filesystem::remove(log, ec);
    return run;
}

// --root and MachineRoot() always come before the caller's words.
ToolRun RunMachine(const std::vector<std::string>& words, std::chrono::milliseconds timeout) {
    std::vector<std::string> arguments{"--root", MachineRoot().string()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return RunProgram(QRN_MACHINE_TOOL, arguments, timeout);
}

RunningTool::RunningTool(const std::vector<std::string>& words, std::filesystem::path log) : m_log(std::move(log)) {
    std::vector<std::string> arguments{"--root", MachineRoot().string()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    m_pid = Spawn(QRN_MACHINE_TOOL, arguments, m_log);
}

// Only a pid that was started and not yet reaped by Wait is killed and reaped.
RunningTool::~RunningTool() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

std::vector<std::string> RunningTool::Lines() const { return ReadLines(m_log); }

// Once reaped, m_pid is set to -1 so the destructor skips it.
ToolRun RunningTool::Wait(std::chrono::milliseconds timeout) {
    if (m_pid <= 0) return ToolRun{false, -1, {}, "the tool did not start"};
    ToolRun run = WaitFor(m_pid, m_log, timeout);
    if (run.ended) m_pid = -1;
    return run;
}

bool AnyProcessOf(std::u16string_view program) { return ProgramRunsOnThisMachine(program); }
