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

constexpr auto kPollInterval = 50ms;

// This process's environment with `extra` set over it, as a UTF-16 block.
std::u16string EnvironmentBlock(const std::vector<std::string>& extra) {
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
        block += u'\0';
    }
    block += u'\0';
    return block;
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::u16string TestPrintProgramPath() { return std::u16string(kProgramFolder) + u"\\QRNTPA.exe"; }

StartedProgram StartProgramWithUser(std::u16string_view program, std::u16string_view arguments, std::string_view plan,
                                    const std::filesystem::path& userLog,
                                    const std::vector<std::string>& extraEnvironment) {
    StartedProgram started;
    started.userLog = userLog;
    std::error_code ec;
    std::filesystem::create_directories(userLog.parent_path(), ec);
    std::vector<std::string> extra{"QRN_SIMULATED_USER=" + std::string(plan),
                                   "QRN_SIMULATED_USER_LOG=" + userLog.string()};
    extra.insert(extra.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::u16string environment = EnvironmentBlock(extra);

    std::u16string line = QuoteProgramName(std::u16string(program));
    if (!arguments.empty()) line += u" " + std::u16string(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, environment.data(),
                        nullptr, &startup, &started.process)) {
        started.error = "cannot start " + Utf16ToUtf8(program) + " (error " + std::to_string(GetLastError()) + ")";
        started.process = {};
        return started;
    }
    CloseHandle(started.process.hThread);
    started.process.hThread = nullptr;
    return started;
}

ProgramRun RunProgramWithUser(std::u16string_view program, std::u16string_view arguments, std::string_view plan,
                              const std::vector<std::string>& extraEnvironment, std::chrono::milliseconds timeout) {
    ProgramRun run;
    const std::u16string name(program.substr(program.rfind(u'\\') + 1));
    const auto log = MachineRoot() / "run" / (Utf16ToUtf8(name) + "-user.log");
    std::error_code ec;
    std::filesystem::remove(log, ec);
    const StartedProgram started = StartProgramWithUser(program, arguments, plan, log, extraEnvironment);
    if (!started.error.empty()) {
        run.error = started.error;
        return run;
    }
    run.started = true;
    const HANDLE process = started.process.hProcess;
    if (WaitForSingleObject(process, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0) {
        run.ended = true;
        GetExitCodeProcess(process, &run.exitCode);
    } else {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
        run.error = Utf16ToUtf8(name) + " did not end in time";
    }
    CloseHandle(process);
    run.userLines = ReadLines(log);
    return run;
}

ProgramRun RunTestPrintProgram(std::u16string_view queue, const std::vector<std::string>& extraEnvironment,
                               std::chrono::milliseconds timeout) {
    // As the co-installer starts it: the program's path, the queue in quotes.
    return RunProgramWithUser(TestPrintProgramPath(), u"\"" + std::u16string(queue) + u"\"", "print", extraEnvironment,
                              timeout);
}

ProgramRun RunHostTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnvironment, const std::filesystem::path& log,
                       std::chrono::milliseconds timeout) {
    ProgramRun run;
    std::error_code ec;
    std::filesystem::create_directories(log.parent_path(), ec);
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
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = tool.string();
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        run.error = "cannot start " + program + ": " + std::strerror(rc);
        return run;
    }
    run.started = true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.error = tool.filename().string() + " did not end in time";
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    run.ended = run.error.empty();
    run.exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 1;
    run.userLines = ReadLines(log);
    return run;
}

ProgramRun RunPhotoPrint(const std::filesystem::path& tool, std::u16string_view queue,
                         const std::filesystem::path& photo, std::chrono::milliseconds timeout,
                         std::string_view preferencesPlan, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> arguments{Utf16ToUtf8(queue), photo.string()};
    std::vector<std::string> environment = extraEnvironment;
    if (!preferencesPlan.empty()) {
        arguments.insert(arguments.begin(), "--preferences");
        // The user's lines go to the tool's output, in order with its own.
        environment.push_back("QRN_SIMULATED_USER=" + std::string(preferencesPlan));
        environment.push_back("QRN_SIMULATED_USER_LOG=");
    }
    return RunHostTool(tool, arguments, environment, MachineRoot() / "run" / "printphoto.log", timeout);
}

namespace {

// The program is not this process's child: its log is all there is to watch.
std::vector<std::string> LinesOnceDone(const std::filesystem::path& log, std::chrono::milliseconds timeout,
                                       const std::function<bool(const std::vector<std::string>&)>& done) {
    std::vector<std::string> lines;
    for (const auto deadline = std::chrono::steady_clock::now() + timeout;
         (lines = ReadLines(log), !done(lines)) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(kPollInterval);
    return lines;
}

}  // namespace

std::vector<std::string> UserLinesWhenDone(const std::filesystem::path& log, std::string_view lastLine,
                                           std::chrono::milliseconds timeout) {
    return LinesOnceDone(log, timeout, [&](const std::vector<std::string>& lines) {
        return !lines.empty() &&
               (lines.back() == lastLine || lines.back().find(" gave up waiting for: ") != std::string::npos);
    });
}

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
                                    std::chrono::milliseconds timeout, bool& printed) {
    printed = false;
    std::optional<JobReport> last;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The spooler tells no one outside when a job changes: look again and again.
    while (std::chrono::steady_clock::now() < deadline) {
        const auto job = FindJob(queue, document);
        if (job) last = job;
        if (job && (job->status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE))) {
            printed = true;
            return last;
        }
        if (job && (job->status & JOB_STATUS_ERROR)) return last;
        // Seen printing and gone: it has left the printer.
        if (!job && last) {
            printed = true;
            return last;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return last;
}

std::optional<PrinterShowReply> ShowSimulatedPrinter() {
    IpcSocketClient devices([] { return ServiceSocketPath(kDeviceServiceName); });
    std::vector<uint8_t> reply;
    if (devices.Call(static_cast<uint16_t>(DeviceMessage::ePrinterShow), EncodePayload(EmptyRequest{}), reply) !=
        ERROR_SUCCESS)
        return std::nullopt;
    PrinterShowReply show;
    if (!DecodePayload(reply, show) || show.error != ERROR_SUCCESS) return std::nullopt;
    return show;
}

std::filesystem::path ReceivedBytesFile() { return MachineRoot() / "run" / "printer-received.bin"; }

std::string ReceivedBytesSetting() { return "QRN_PRINTER_RECEIVED=" + ReceivedBytesFile().string(); }

uint64_t ReceivedBytesSoFar() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(ReceivedBytesFile(), ec);
    return ec ? 0 : size;
}

std::vector<uint8_t> ReadReceivedBytes(uint64_t offset) {
    // Pages are megabytes: read them in one go, not a character at a time.
    const uint64_t size = ReceivedBytesSoFar();
    if (offset >= size) return {};
    std::ifstream in(ReceivedBytesFile(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<uint8_t> bytes(size - offset);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}
