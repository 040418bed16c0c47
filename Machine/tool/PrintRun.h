// Running the print road on a machine whose services run: the test print
// program (or the photo tool) as its own process with a simulated user at
// its windows in this process, then what the spooler and the simulated
// printer report about the job it printed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Machine/desktop/user/UserThread.h"
#include "Machine/devices/service/DeviceProtocol.h"
#include "Machine/tool/PrintQueue.h"
#include "Platform/shell/Process.h"

// The test print program's installed path.
std::u16string TestPrintProgramPath();

struct ProgramRun {
    bool started = false;
    bool ended = false;
    DWORD exitCode = 0;
    std::vector<std::string> userLines;  // what the simulated user saw and did
    std::string error;
};

// A program of the machine started with a simulated user beside it, still running.
struct StartedProgram {
    PROCESS_INFORMATION process{};     // hProcess (to wait on, to close) and the host's process id
    std::filesystem::path userLog;     // where the simulated user writes
    std::string error;                 // why it did not start; empty when it did
    // The user, on a thread of this process; it stops (and is waited for)
    // when this goes, or through its own Stop and Finish.
    std::unique_ptr<UserThread> user;
};

// Starts a program of the machine (its Windows path) with these arguments,
// `extraEnvironment` (NAME=value) set over this process's environment, and
// a simulated user beside it in this process who follows `plan`: the words
// of the program's routine, named after the program's file ("phone 2" for
// Restocker.exe: the plan "Restocker phone 2", UserRoutines.h). The user
// writes to `userLog` (appended to) and saves its pictures in `pictures`.
StartedProgram StartProgramWithUser(std::u16string_view program, std::u16string_view arguments, std::string_view plan,
                                    const std::filesystem::path& userLog,
                                    const std::vector<std::string>& extraEnvironment,
                                    const std::optional<std::filesystem::path>& pictures = std::nullopt);

// Starts a simulated user who meets a program that another one starts (the
// test print program the co-installer starts): follows `plan`, a whole plan
// ("QRNTPA print"), writing to `userLog` (appended to). Throws
// UserPlanError for a plan that cannot be read.
std::unique_ptr<UserThread> StartUser(std::string_view plan, const std::filesystem::path& userLog,
                                      const std::optional<std::filesystem::path>& pictures = std::nullopt);

// Starts a program as StartProgramWithUser does and waits for it to end;
// the user's lines are read from a log under the machine's run folder. A
// user who gives up ends the program (run.error says on what it gave up).
ProgramRun RunProgramWithUser(std::u16string_view program, std::u16string_view arguments, std::string_view plan,
                              const std::vector<std::string>& extraEnvironment, std::chrono::milliseconds timeout,
                              const std::optional<std::filesystem::path>& pictures = std::nullopt);

// Starts QRNTPA.exe the way the co-installer does (the queue's name in
// quotes as its argument) with a simulated user who prints the test page
// and closes the program, and waits for it to end. `extraEnvironment` adds
// NAME=value settings.
ProgramRun RunTestPrintProgram(std::u16string_view queue, const std::vector<std::string>& extraEnvironment,
                               std::chrono::milliseconds timeout,
                               const std::optional<std::filesystem::path>& pictures = std::nullopt);

// Runs a program of the host (the photo tool, the machine tool) with its
// arguments on this machine, `extraEnvironment` (NAME=value) set over this
// process's environment, its output in `log`, and waits for it to end;
// killed after `timeout`. `userLines` are the lines of its output.
ProgramRun RunHostTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnvironment, const std::filesystem::path& log,
                       std::chrono::milliseconds timeout);

// Starts a program of the host with its arguments on this machine as
// RunHostTool does, its output appended to `log`, and leaves it running:
// its process id, or -1 with `error` saying why it did not start.
pid_t StartHostProgram(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnvironment, const std::filesystem::path& log,
                       std::string& error);

// Prints `photo` (a host file) on the queue with the photo tool, a process
// of its own, and waits for it. With a `preferencesPlan` the tool first shows
// the queue's printing preferences, where a simulated user in this process
// follows it (the photo tool's routine, "table <n> full|shrink"); the user's
// lines are among the tool's, in one log. `extraEnvironment` adds NAME=value
// settings.
ProgramRun RunPhotoPrint(const std::filesystem::path& tool, std::u16string_view queue,
                         const std::filesystem::path& photo, std::chrono::milliseconds timeout,
                         std::string_view preferencesPlan = {}, const std::vector<std::string>& extraEnvironment = {},
                         const std::optional<std::filesystem::path>& pictures = std::nullopt);

// The lines of a simulated user's log as they stand.
std::vector<std::string> ReadUserLines(const std::filesystem::path& log);
// The lines of a simulated user's log once one of them from line `from` on
// satisfies `said`, or as they stand when `timeout` has passed; `found` tells which.
std::vector<std::string> UserLinesOnceSaid(const std::filesystem::path& log, size_t from,
                                           const std::function<bool(const std::string&)>& said,
                                           std::chrono::milliseconds timeout, bool& found);

// Whether a wait for a job ends when the job shows an error, or waits on
// for the error to be cleared (a person clears the printer's error).
enum class JobError { eEndsTheWait, eWaitedOut };

// Waits until the queue's job of that document has printed (or failed, or
// left the queue) and answers the last state the spooler showed of it.
std::optional<JobReport> WaitForJob(std::u16string_view queue, std::u16string_view document,
                                    std::chrono::milliseconds timeout, bool& printed,
                                    JobError onError = JobError::eEndsTheWait);

// The spooler drops a job once it has printed: it is watched from before
// the program that prints it starts, on a thread of its own.
class JobWatch {
public:
    JobWatch(std::u16string_view queue, std::u16string document, std::chrono::milliseconds timeout,
             JobError onError = JobError::eEndsTheWait);

    struct Seen {
        std::optional<JobReport> job;  // as the spooler showed it last
        bool printed = false;
    };
    // Waits for the watch to end.
    Seen Result() { return m_seen.get(); }

private:
    std::future<Seen> m_seen;
};

// The simulated printer as the device service shows it.
std::optional<PrinterShowReply> ShowSimulatedPrinter();

// Where the device service's printer collects the bytes it takes (the
// daemon is started with QRN_PRINTER_RECEIVED naming it).
std::filesystem::path ReceivedBytesFile();
std::string ReceivedBytesSetting();
// The bytes the printer took from `offset` on (what one print added).
std::vector<uint8_t> ReadReceivedBytes(uint64_t offset);
uint64_t ReceivedBytesSoFar();
