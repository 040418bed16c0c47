// Printing a photo and listing the jobs on a running machine.
#include "Machine/tool/PrintCommands.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "Machine/tool/Deliverables.h"
#include "Machine/tool/DemoStory.h"
#include "Machine/tool/MachineLock.h"
#include "Machine/tool/MachineState.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/photo/PhotoFile.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/spooler/PrinterHandle.h"
#include "Platform/spooler/Winspool.h"

namespace {

using namespace std::chrono_literals;

// A photo's job takes the printer a while: its planes are megabytes.
constexpr auto kPrintTimeout = 180s;

// Writes "machine <command>: <why>" and returns 1, so callers can return it directly as the exit
// status.
int Fail(std::ostream& err, const std::string& command, const std::string& why) {
    err << "machine " << command << ": " << why << "\n";
    return 1;
}

// The machine's queues, or why there are none to use.
std::optional<std::vector<std::u16string>> Queues(const std::string& command, std::ostream& err) {
    // The installed check comes before the spooler check. nullopt from QueueNames means the
    // spooler cannot be asked; an empty list means no printer has been plugged in yet.
    if (const auto missing = MachineMissing(MachineNeed::eInstalled)) {
        Fail(err, command, *missing);
        return std::nullopt;
    }
    auto names = QueueNames();
    // The reason is already printed here; callers only return 1.
    if (!names) Fail(err, command, "the spooler is not running for the machine at " + ShownMachineRoot() + " (run: machine start)");
    return names;
}

std::string Quoted(std::u16string_view text) { return "\"" + Utf16ToUtf8(text) + "\""; }

// "Tue 14 May 2024 10:02:03", as the spooler keeps the time.
std::string SubmittedText(const SYSTEMTIME& t) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A zeroed SYSTEMTIME has month 0 and shows as "-" instead of indexing before kMonths.
    // wDayOfWeek is taken modulo 7, so any day value stays inside kDays.
    if (t.wMonth < 1 || t.wMonth > 12) return "-";
    char text[40];
    std::snprintf(text, sizeof text, "%s %02u %s %u %02u:%02u:%02u", kDays[t.wDayOfWeek % 7], unsigned{t.wDay},
                  kMonths[t.wMonth - 1], unsigned{t.wYear}, unsigned{t.wHour}, unsigned{t.wMinute}, unsigned{t.wSecond});
    return text;
}

std::string Pages(const JobReport& job) {
    // The singular follows the total: "1 of 1 page printed", "0 of 3 pages printed".
    return std::to_string(job.pagesPrinted) + " of " + std::to_string(job.totalPages) +
           (job.totalPages == 1 ? " page" : " pages") + " printed";
}

}  // namespace

std::optional<PrintCommand> ParsePrintCommand(const std::vector<std::string>& words, std::string& error) {
    PrintCommand command;
    // Defaults to the product's queue. --queue may come before or after the file.
    command.queue = kQueueName;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--queue") {
            if (i + 1 >= words.size()) {
                error = "print --queue wants the queue's name";
                return std::nullopt;
            }
            command.queue = Utf8ToUtf16(words[++i]);
        } else if (!words[i].empty() && words[i][0] == '-') {
            error = "print has no option " + words[i];
            return std::nullopt;
        } else if (command.file.empty()) {
            command.file = words[i];
        } else {
            error = "print takes one file, not also \"" + words[i] + "\"";
            return std::nullopt;
        }
    }
    // No words, or only "--queue NAME", ends here with this error.
    if (command.file.empty()) error = "print wants the photo file to print";
    return command.file.empty() ? std::nullopt : std::optional(command);
}

int PrintOnMachine(const PrintCommand& command, std::ostream& out, std::ostream& err) {
    const auto queues = Queues("print", err);
    if (!queues) return 1;
    // The queue must be on the spooler. When there are no queues at all, the hint says to plug the
    // printer in.
    if (std::find(queues->begin(), queues->end(), command.queue) == queues->end())
        return Fail(err, "print",
                    "the spooler has no print queue " + Quoted(command.queue) +
                        (queues->empty() ? " (plug the printer in: machine printer plug)" : ""));
    std::error_code ec;
    // Made absolute against the current folder, then checked with ReadPhoto before anything is
    // sent to print.
    const auto photo = std::filesystem::absolute(command.file, ec);
    std::string error;
    if (ec || !ReadPhoto(photo, error)) return Fail(err, "print", ec ? ec.message() : error);

    const std::u16string document = Utf8ToUtf16(photo.filename().string());
    // A printer in error holds the job until a person clears the error: the wait goes on.
    JobWatch watch(command.queue, document, kPrintTimeout, JobError::eWaitedOut);
    const ProgramRun run = RunPhotoPrint(TheBuildOutputs().printPhoto, command.queue, photo, kPrintTimeout);
    for (const auto& line : run.userLines) out << line << "\n";
    // The program's lines for the user are printed first, then a run that did not end or exited
    // nonzero fails with its error or a general reason.
    if (!run.ended || run.exitCode != 0) return Fail(err, "print", run.error.empty() ? "the photo did not print" : run.error);
    const auto [job, printed] = watch.Result();
    if (!job) return Fail(err, "print", "the spooler shows no job " + Quoted(document));
    out << "job " << job->jobId << " " << Quoted(document) << " on " << Quoted(command.queue) << ": "
        << JobStatusWords(job->status) << ", " << Pages(*job) << "\n";
    // The job's line is printed even when it did not print; the status is then 1.
    return printed ? 0 : Fail(err, "print", "the job did not print");
}

int ListJobs(std::ostream& out, std::ostream& err) {
    const auto queues = Queues("jobs", err);
    if (!queues) return 1;
    // Having no queues is not an error here: the listing ends with status 0.
    if (queues->empty()) out << "no print queue yet (plug the printer in: machine printer plug)\n";
    for (const auto& queue : *queues) {
        bool opened = false;
        const auto jobs = QueueJobs(queue, opened);
        // A queue that cannot be opened stops the listing with 1, after the lines for the queues
        // before it.
        if (!opened) return Fail(err, "jobs", "cannot open the print queue " + Quoted(queue));
        if (jobs.empty()) out << Utf16ToUtf8(queue) << ": no jobs\n";
        // As lpstat -o: "<queue>-<job> <user> <bytes> <submitted>", then the job's state.
        for (const auto& job : jobs) {
            out << Utf16ToUtf8(queue) << "-" << job.jobId << "  " << Utf16ToUtf8(job.user) << "  " << Grouped(job.bytes)
                << " bytes  " << SubmittedText(job.submitted) << "  " << JobStatusWords(job.status) << ", " << Pages(job)
                << "  " << Quoted(job.document);
            if (!job.statusText.empty()) out << " (" << Utf16ToUtf8(job.statusText) << ")";
            out << "\n";
        }
    }
    return 0;
}
