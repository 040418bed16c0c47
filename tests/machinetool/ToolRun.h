// The machine tool run as a process on the test's machine, as a person at
// a terminal runs it: its exit status and every line it wrote.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct ToolRun {
    bool ended = false;
    int status = -1;  // the exit status; 128 + the signal when a signal ended it
    std::vector<std::string> lines;
    std::string error;  // why it could not be run

    // Whether a line holds `text`.
    bool Said(std::string_view text) const;
    // Every line, for a failure's message.
    std::string Text() const;
};

// Runs the program with these arguments on MachineRoot(), waits for it (at
// most `timeout`, then it is killed), and reads its output.
ToolRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));
// The machine tool with these words after --root.
ToolRun RunMachine(const std::vector<std::string>& words, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A machine tool started and left running; its output goes to `log`.
class RunningTool {
public:
    RunningTool(const std::vector<std::string>& words, std::filesystem::path log);
    ~RunningTool();  // kills it when it still runs
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    pid_t Pid() const { return m_pid; }
    std::vector<std::string> Lines() const;
    // Waits for it to end (at most `timeout`); its run, `ended` false when it did not.
    ToolRun Wait(std::chrono::milliseconds timeout);

private:
    pid_t m_pid = -1;
    std::filesystem::path m_log;
};

// Whether any process of the program ("devicesd", "Vigilo.exe") runs on MachineRoot().
bool AnyProcessOf(std::u16string_view program);
