// Printing on the running machine.
#include "Machine/tool/PrintRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/SpawnSignals.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/shell/Process.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/sync/Sync.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Every polling loop below sleeps this long between checks, so a deadline is noticed only at the
// next check and a wait can run past it by about one interval.
constexpr auto kPollInterval = 50ms;

// This process's environment with `extra` set over it, as a UTF-16 block.
std::u16string EnvironmentBlock(const std::vector<std::string>& extra) {
    // An `environ` entry is dropped when an `extra` entry has the same name, so the extra value
    // wins; the kept entries come first and the extras after them.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const size_t eq = entry.find('=');
        bool replaced = false;
        for (const auto& x : extra)
            if (eq != std::string_view::npos && x.compare(0, eq + 1, entry.substr(0, eq + 1)) == 0) replaced = true;
        if (!replaced) env.emplace_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    std::u16string block;
    for (const auto& e : env) {
        block += Utf8ToUtf16(e);
        // Each entry ends with its own NUL.
        block += u'\0';
    }
    // A second NUL ends the block, which is the layout CREATE_UNICODE_ENVIRONMENT expects: {"A=1"}
    // becomes u"A=1\0\0".
    block += u'\0';
    return block;
}

}  // namespace

// A missing or unreadable log gives no lines, because getline fails at once on a stream that did
// not open; the lines come without their '\n'.
std::vector<std::string> ReadUserLines(const std::filesystem::path& log) {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::u16string TestPrintProgramPath() { return std::u16string(kProgramFolder) + u"\\QRNTPA.exe"; }

namespace {

// A program's file name without its folder: "Restocker.exe".
std::u16string ProgramFileName(std::u16string_view program) {
    // With no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole string is kept:
    // "C:\\P\\Restocker.exe" gives "Restocker.exe", and "Restocker.exe" stays as it is.
    return std::u16string(program.substr(program.rfind(u'\\') + 1));
}

// The routine named after a program's file: "Restocker" for Restocker.exe.
std::string RoutineOf(std::u16string_view program) {
    std::string name = Utf16ToUtf8(ProgramFileName(program));
    // Only ".exe" and ".EXE" are cut, and only from a name longer than four characters, so ".exe"
    // alone or "Tool.Exe" stays as it is.
    if (name.size() > 4 && (name.ends_with(".exe") || name.ends_with(".EXE"))) name.resize(name.size() - 4);
    return name;
}

// A user's outcome as the run tells it.
std::string UserOutcome(std::u16string_view program, const std::string& outcome) {
    // For example "QRNTPA.exe's user " followed by the outcome that Finish returned.
    return Utf16ToUtf8(ProgramFileName(program)) + "'s user " + outcome;
}

}  // namespace

std::unique_ptr<UserThread> StartUser(std::string_view plan, const std::filesystem::path& userLog,
                                      const std::optional<std::filesystem::path>& pictures) {
    std::error_code ec;
    // A folder that cannot be made is not reported here; the error code is dropped.
    std::filesystem::create_directories(userLog.parent_path(), ec);
    DesktopUser user("user", userLog, pictures);
    // A run that keeps pictures shows what the person at the screen saw.
    if (pictures) user.PictureTheScreenToo();
    // The thread gets the plan and owns the user from now on.
    return std::make_unique<UserThread>(plan, std::move(user));
}

StartedProgram StartProgramWithUser(std::u16string_view program, std::u16string_view arguments, std::string_view plan,
                                    const std::filesystem::path& userLog,
                                    const std::vector<std::string>& extraEnvironment,
                                    const std::optional<std::filesystem::path>& pictures) {
    StartedProgram started;
    started.userLog = userLog;
    std::error_code ec;
    std::filesystem::create_directories(userLog.parent_path(), ec);
    // The routine comes first: "Restocker.exe" with plan "phone 2" gives "Restocker phone 2".
    const std::string userPlan = RoutineOf(program) + " " + std::string(plan);
    // An empty plan starts the program alone, and `started.user` stays null.
    if (!plan.empty()) {
        // A plan that cannot be followed starts nothing.
        try {
            // The plan is parsed here only to reject it before anything starts; StartUser parses
            // it again.
            ReadUserPlan(userPlan);
        } catch (const UserPlanError& e) {
            started.error = "no user for " + Utf16ToUtf8(ProgramFileName(program)) + ": " + e.what();
            return started;
        }
    }
    std::u16string environment = EnvironmentBlock(extraEnvironment);

    std::u16string line = QuoteProgramName(std::u16string(program));
    if (!arguments.empty()) line += u" " + std::u16string(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW gets a writable buffer for its command line, inherits no handles and keeps
    // this process's working folder.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, environment.data(),
                        nullptr, &startup, &started.process)) {
        started.error = "cannot start " + Utf16ToUtf8(program) + " (error " + std::to_string(GetLastError()) + ")";
        // Cleared so that a failed start leaves no handle for the caller to close.
        started.process = {};
        return started;
    }
    // Only hProcess is kept; the caller waits on it and closes it.
    CloseHandle(started.process.hThread);
    started.process.hThread = nullptr;
    // The user comes once the program runs: it has no start of the program to wait for.
    if (!plan.empty()) started.user = StartUser(userPlan, userLog, pictures);
    return started;
}

ProgramRun RunProgramWithUser(std::u16string_view program, std::u16string_view arguments, std::string_view plan,
                              const std::vector<std::string>& extraEnvironment, std::chrono::milliseconds timeout,
                              const std::optional<std::filesystem::path>& pictures) {
    ProgramRun run;
    const std::u16string name = ProgramFileName(program);
    // The log lives under the machine's run folder, for example run/QRNTPA.exe-user.log.
    const auto log = MachineRoot() / "run" / (Utf16ToUtf8(name) + "-user.log");
    std::error_code ec;
    // The user appends to its log, so lines from an earlier run are removed first.
    std::filesystem::remove(log, ec);
    StartedProgram started = StartProgramWithUser(program, arguments, plan, log, extraEnvironment, pictures);
    // The program never started: `run.started` stays false and no handle is open.
    if (!started.error.empty()) {
        run.error = started.error;
        return run;
    }
    run.started = true;
    const HANDLE process = started.process.hProcess;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The time left, clamped at zero so that a passed deadline gives a wait of 0 and not a huge
    // DWORD: 20 ms past the deadline gives -20, so 0.
    const auto left = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<DWORD>(std::max<int64_t>(ms.count(), 0));
    };
    bool ended = false;
    std::string outcome;
    if (started.user) {
        // A user who gave up leaves the program waiting for input that never
        // comes; one who is done leaves it to end by itself.
        const HANDLE both[] = {process, started.user->Ended()};
        // Whichever is signalled first, the process or the user's end, wakes the wait.
        const DWORD first = WaitForMultipleObjects(2, both, FALSE, left());
        if (first == WAIT_OBJECT_0 + 1) outcome = started.user->Finish();
        // The program counts as ended if it ended first, or if the user was done with no outcome
        // and the program then ended in the time left; a user who gave up, or a timeout, leaves it
        // running.
        ended = first == WAIT_OBJECT_0 ||
                (first == WAIT_OBJECT_0 + 1 && outcome.empty() && WaitForSingleObject(process, left()) == WAIT_OBJECT_0);
    } else {
        ended = WaitForSingleObject(process, left()) == WAIT_OBJECT_0;
    }
    if (ended) {
        run.ended = true;
        GetExitCodeProcess(process, &run.exitCode);
    } else {
        // The process is killed with exit code 1 and fully waited for, so that it is gone before
        // its handle is closed and the log is read.
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
        // A user's outcome, when there is one, explains the kill better than the timeout does.
        run.error = outcome.empty() ? Utf16ToUtf8(name) + " did not end in time" : UserOutcome(program, outcome);
    }
    CloseHandle(process);
    if (started.user) {
        // Its program has ended: a user still waiting for a window waits in vain.
        started.user->Stop();
        outcome = started.user->Finish();
        // An earlier error is kept; the user's outcome is used only when nothing else went wrong.
        if (run.error.empty() && !outcome.empty()) run.error = UserOutcome(program, outcome);
    }
    // Read last, once the user has stopped, so that all of its lines are in.
    run.userLines = ReadUserLines(log);
    return run;
}

ProgramRun RunTestPrintProgram(std::u16string_view queue, const std::vector<std::string>& extraEnvironment,
                               std::chrono::milliseconds timeout, const std::optional<std::filesystem::path>& pictures) {
    // As the co-installer starts it: the program's path, the queue in quotes.
    return RunProgramWithUser(TestPrintProgramPath(), u"\"" + std::u16string(queue) + u"\"", "print", extraEnvironment,
                              timeout, pictures);
}

namespace {

void EmptyLog(const std::filesystem::path& log) {
    std::error_code ec;
    std::filesystem::create_directories(log.parent_path(), ec);
    // The unnamed stream creates or truncates the file and closes it at the end of the statement.
    std::ofstream(log, std::ios::trunc);
}

}  // namespace

pid_t StartHostProgram(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnvironment, const std::filesystem::path& log,
                       std::string& error) {
    // Here the overrides come first: QRN_MACHINE_ROOT, then `extraEnvironment`, then each
    // inherited entry whose name none of them sets.
    std::vector<std::string> env{"QRN_MACHINE_ROOT=" + MachineRoot().string()};
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const size_t eq = entry.find('=');
        bool replaced = false;
        for (const auto& x : env)
            if (eq != std::string_view::npos && x.compare(0, eq + 1, entry.substr(0, eq + 1)) == 0) replaced = true;
        if (!replaced) env.emplace_back(entry);
    }
    std::vector<char*> envp;
    // envp and argv point into the strings of `env` and `args`, which stay alive until posix_spawn
    // has returned.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = tool.string();
    // argv[0] is the tool's own path.
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Appended: a user beside the program writes its lines into the same file.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // stderr becomes a copy of the child's stdout, so both streams land in the log, in the order
    // they were written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SetFreshSignalState(attributes);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, so `rc` goes to strerror.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc == 0) return pid;
    error = "cannot start " + program + ": " + std::strerror(rc);
    return -1;
}

namespace {

// Runs the host program with its output appended to `log`, beside `user`
// (when there is one), who writes to the same log.
ProgramRun RunHostProgram(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extraEnvironment, const std::filesystem::path& log,
                          std::chrono::milliseconds timeout, UserThread* user) {
    ProgramRun run;
    const pid_t pid = StartHostProgram(tool, arguments, extraEnvironment, log, run.error);
    // StartHostProgram has already filled `run.error`, and `run.started` stays false.
    if (pid < 0) return run;
    run.started = true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    std::string outcome;
    while (true) {
        // With WNOHANG this returns 0 while the child runs and its pid once it has ended.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        // A user who gave up leaves the program waiting for input that never comes.
        if (user && WaitForSingleObject(user->Ended(), 0) == WAIT_OBJECT_0) outcome = user->Finish();
        if (!outcome.empty() || std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child is reaped so that it does not stay a zombie and `status` is filled.
            waitpid(pid, &status, 0);
            run.error = outcome.empty() ? tool.filename().string() + " did not end in time"
                                        : tool.filename().string() + "'s user " + outcome;
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // A killed program never counts as ended.
    run.ended = run.error.empty();
    // A normal exit gives its code (exit(3) gives 3); death by a signal, including the SIGKILL
    // above, gives 1.
    run.exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 1;
    if (user) {
        user->Stop();
        outcome = user->Finish();
        if (run.error.empty() && !outcome.empty()) run.error = tool.filename().string() + "'s user " + outcome;
    }
    // With a user, these are the tool's output and the user's lines interleaved in one file.
    run.userLines = ReadUserLines(log);
    return run;
}

}  // namespace

ProgramRun RunHostTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnvironment, const std::filesystem::path& log,
                       std::chrono::milliseconds timeout) {
    // RunHostTool starts from an empty log, since the child appends to it.
    EmptyLog(log);
    return RunHostProgram(tool, arguments, extraEnvironment, log, timeout, nullptr);
}

ProgramRun RunPhotoPrint(const std::filesystem::path& tool, std::u16string_view queue,
                         const std::filesystem::path& photo, std::chrono::milliseconds timeout,
                         std::string_view preferencesPlan, const std::vector<std::string>& extraEnvironment,
                         const std::optional<std::filesystem::path>& pictures) {
    std::vector<std::string> arguments{Utf16ToUtf8(queue), photo.string()};
    const auto log = MachineRoot() / "run" / "printphoto.log";
    EmptyLog(log);
    std::unique_ptr<UserThread> user;
    if (!preferencesPlan.empty()) {
        // With a plan the arguments become {"--preferences", queue, photo}.
        arguments.insert(arguments.begin(), "--preferences");
        try {
            // The user's lines go to the tool's output, in order with its own.
            user = StartUser("printphoto " + std::string(preferencesPlan), log, pictures);
        } catch (const UserPlanError& e) {
            ProgramRun run;
            // Nothing was started, so `started` and `ended` stay false.
            run.error = std::string("no user for the photo tool: ") + e.what();
            return run;
        }
    }
    // The unique_ptr keeps the user alive until RunHostProgram has stopped and finished it.
    return RunHostProgram(tool, arguments, extraEnvironment, log, timeout, user.get());
}

namespace {

// A user's log tells no one when it grows: it is read again until done.
std::vector<std::string> LinesOnceDone(const std::filesystem::path& log, std::chrono::milliseconds timeout,
                                       const std::function<bool(const std::vector<std::string>&)>& done) {
    std::vector<std::string> lines;
    // The log is read at least once, even with a zero timeout; what comes back is the last read,
    // whether `done` accepted it or time ran out.
    for (const auto deadline = std::chrono::steady_clock::now() + timeout;
         (lines = ReadUserLines(log), !done(lines)) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(kPollInterval);
    return lines;
}

}  // namespace

std::vector<std::string> UserLinesOnceSaid(const std::filesystem::path& log, size_t from,
                                           const std::function<bool(const std::string&)>& said,
                                           std::chrono::milliseconds timeout, bool& found) {
    found = false;
    return LinesOnceDone(log, timeout, [&](const std::vector<std::string>& lines) {
        found = lines.size() > from && std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), said);
        return found;
    });
}

std::optional<JobReport> WaitForJob(std::u16string_view queue, std::u16string_view document,
                                    std::chrono::milliseconds timeout, bool& printed, JobError onError) {
    printed = false;
    std::optional<JobReport> last;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The spooler tells no one outside when a job changes: look again and again.
    while (std::chrono::steady_clock::now() < deadline) {
        // FindJob picks the newest job with that document name.
        const auto job = FindJob(queue, document);
        // A pass that finds no job keeps the last state that was seen.
        if (job) last = job;
        if (job && (job->status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE))) {
            printed = true;
            return last;
        }
        // With eWaitedOut an error does not end the wait: the loop keeps looking until the error
        // clears, the job prints, or time runs out.
        if (job && (job->status & JOB_STATUS_ERROR) && onError == JobError::eEndsTheWait) return last;
        // Seen printing and gone: it has left the printer.
        if (!job && last) {
            printed = true;
            return last;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // On a timeout `printed` stays false and the last state seen, if any, is returned.
    return last;
}

JobWatch::JobWatch(std::u16string_view queue, std::u16string document, std::chrono::milliseconds timeout,
                   JobError onError)
    : m_seen(std::async(std::launch::async, [q = std::u16string(queue), d = std::move(document), timeout, onError] {
          Seen seen;
          // `printed` is filled through the reference into `seen`.
          seen.job = WaitForJob(q, d, timeout, seen.printed, onError);
          return seen;
      })) {}

std::optional<PrinterShowReply> ShowSimulatedPrinter() {
    IpcSocketClient devices([] { return ServiceSocketPath(kDeviceServiceName); });
    std::vector<uint8_t> reply;
    // The device service gets an ePrinterShow call with an empty request; a call that fails gives
    // nullopt.
    if (devices.Call(static_cast<uint16_t>(DeviceMessage::ePrinterShow), EncodePayload(EmptyRequest{}), reply) !=
        ERROR_SUCCESS)
        return std::nullopt;
    PrinterShowReply show;
    // A reply that does not decode and a reply that carries an error give the same nullopt.
    if (!DecodePayload(reply, show) || show.error != ERROR_SUCCESS) return std::nullopt;
    return show;
}

std::filesystem::path ReceivedBytesFile() { return MachineRoot() / "run" / "printer-received.bin"; }

// The setting is NAME=path, for example "QRN_PRINTER_RECEIVED=<root>/run/printer-received.bin".
std::string ReceivedBytesSetting() { return "QRN_PRINTER_RECEIVED=" + ReceivedBytesFile().string(); }

uint64_t ReceivedBytesSoFar() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(ReceivedBytesFile(), ec);
    // A missing file counts as 0 bytes taken.
    return ec ? 0 : size;
}

std::vector<uint8_t> ReadReceivedBytes(uint64_t offset) {
    // Pages are megabytes: read them in one go, not a character at a time.
    const uint64_t size = ReceivedBytesSoFar();
    // An offset at or past the end gives no bytes.
    if (offset >= size) return {};
    std::ifstream in(ReceivedBytesFile(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    // The size is taken before the file is opened, so bytes added later are left for the next
    // read; with offset 100 and size 1100 the buffer holds 1000 bytes.
    std::vector<uint8_t> bytes(size - offset);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // gcount trims the buffer if the file gave fewer bytes than expected.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}
