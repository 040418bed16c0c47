// The main job, told as it happens.
#include "Machine/tool/Demo.h"

#include <iostream>

#include "Apps/QRNTPA/testpage/TestPageLayout.h"
#include "Common/Headers/PrinterConfiguration.h"
#include "Common/Headers/PrinterData.h"
#include "Machine/tool/DemoReport.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ReceivedStream.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kProgramTimeout = 120s;
constexpr auto kJobTimeout = 120s;

std::string Text(std::u16string_view text) { return Utf16ToUtf8(text); }

// "QRNTPA text 1001: Congratulations!" -> "Congratulations!"
std::string After(const std::string& line, std::string_view prefix) {
    return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : std::string();
}

// The `nth` line with that prefix (0: the first), without the prefix.
std::string Said(const std::vector<std::string>& lines, std::string_view prefix, int nth = 0) {
    for (const auto& l : lines)
        if (auto rest = After(l, prefix); !rest.empty() && nth-- == 0) return rest;
    return {};
}

// 6948912 -> "6,948,912"
std::string Grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string Plural(uint64_t n, const char* one, const char* many) { return Grouped(n) + " " + (n == 1 ? one : many); }

// A document name as a file name: letters, digits and '_' kept, the rest '-'.
std::string FileNameOf(std::u16string_view document) {
    std::string name;
    for (char16_t c : document) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        name += keep ? static_cast<char>(c) : '-';
    }
    return name.empty() ? "document" : name;
}

// Says a line on the console (indented by `indent`) and puts it in the report.
void Tell(DemoReport& report, const std::string& line, int indent = 0) {
    std::cout << std::string(indent, ' ') << line << "\n";
    report.Line(line);
}

// The demo stops: the console and the report say where and why.
int Fail(DemoReport& report, const std::string& what) {
    std::cout << "Stopped: " << what << "\n";
    report.Line("Stopped: " + what);
    report.Outcome(false, "The demo stopped: " + what);
    if (report.Write()) std::cout << "The report of the demo: " << report.PagePath().string() << "\n";
    return 1;
}

void TellProgramRun(DemoReport& report, const ProgramRun& run) {
    const auto& lines = run.userLines;
    Tell(report, "It showed its dialog \"" + Said(lines, "QRNTPA window: ") + "\":", 2);
    Tell(report, Said(lines, "QRNTPA text 1001: ") + " " + Said(lines, "QRNTPA text 1002: "), 4);
    Tell(report, "A simulated user pressed \"" + Said(lines, "QRNTPA click 1000: ") + "\".", 2);
    Tell(report, "The program said: \"" + Said(lines, "QRNTPA progress: ") + "\"", 2);
    Tell(report, "The user pressed \"" + Said(lines, "QRNTPA click 2: ") + "\", read the reminder \"" +
                     Said(lines, "QRNTPA window: ", 1) + "\" and pressed OK.", 2);
    Tell(report, "The program ended with exit code " + std::to_string(run.exitCode) + ".", 2);
}

// How the queue's printer model takes its pages, from its device ID and
// the installed model files.
CopyView PaperView(std::u16string_view queueName) {
    const std::u16string queue(queueName);
    PrinterData data(queue.c_str());
    PrinterConfiguration config;
    const bool turned = data.LoadConfiguration(config) && config.rotation == PrinterConfiguration::e180Degrees;
    return turned ? CopyView::eOnPaperTurned180 : CopyView::eAsReceived;
}

}  // namespace

int RunDemo(const DemoSettings& settings) {
    const BuildOutputs build = TheBuildOutputs();
    DemoReport report(MachineRoot() / "report");
    report.Step("A fresh machine with the system installed");
    Tell(report, "The simulated machine is the folder " + MachineRoot().string() + ":");
    Tell(report, "its drive C is the folder C, its registry the file registry.db.", 2);
    std::cout << "\n";

    std::string message;
    if (CreateMachine(message) != ERROR_SUCCESS) return Fail(report, "cannot create the machine: " + message);
    const InstallReport installed = InstallSystem(settings.dataFolder, build);
    if (installed.error) return Fail(report, "setup failed: " + installed.message);
    Tell(report, "Setup installed " + std::to_string(installed.installed.size()) + " files: the DLLs into " +
                     Text(kSystemDirectory) + ", the programs and language packs into " + Text(kProgramFolder) + ".");
    for (const auto& m : installed.missing) Tell(report, "(not built yet: " + m + ")", 2);

    // The printer keeps what it takes in a file, for the picture below.
    std::error_code ec;
    std::filesystem::create_directories(ReceivedBytesFile().parent_path(), ec);
    std::filesystem::remove(ReceivedBytesFile(), ec);
    ServiceDaemon devices("the device service", build.devicesd, {ReceivedBytesSetting()});
    ServiceDaemon spooler("the spooler", build.spoolerd);
    if (!devices.Start(message)) return Fail(report, message);
    if (!spooler.Start(message)) return Fail(report, message);
    bool added = false;
    if (DWORD e = InstallPrintQueue(added))
        return Fail(report, "the spooler refused the print queue (error " + std::to_string(e) + ")");
    // The spooler opens the queues' ports when it starts: a new queue needs a new start.
    if (added) {
        spooler.Stop();
        if (!spooler.Start(message)) return Fail(report, message);
    }
    if (added) Tell(report, "Setup added the print queue \"" + Text(kQueueName) + "\" on port " + Text(kQueuePort) + ".");
    const auto printer = ShowSimulatedPrinter();
    Tell(report, "Started the device service: the simulated printer is plugged in" +
                     (printer ? " at " + Text(printer->path) : std::string()) + ".");
    Tell(report, "Started the spooler: the print queue \"" + Text(kQueueName) + "\" prints through QRNLM.dll to port " +
                     Text(kQueuePort) + ", where the printer is.");
    std::cout << "\n";

    const uint64_t before = ReceivedBytesSoFar();
    std::u16string document;
    if (settings.photo) {
        document = Utf8ToUtf16(settings.photo->filename().string());
        report.Step("A photo printed through the driver");
        Tell(report, "Printing the photo " + settings.photo->string() + " with the photo tool:");
        const ProgramRun run = RunPhotoPrint(build.printPhoto, kQueueName, *settings.photo, kProgramTimeout);
        for (const auto& l : run.userLines) Tell(report, l, 2);
        if (!run.ended || run.exitCode != 0)
            return Fail(report, run.error.empty() ? "the photo did not print" : run.error);
    } else {
        document = TestPageLayout::kDocumentName;
        report.Step("The test page, printed by the test print program");
        Tell(report, "Running the test print program, as the installer does after setup:");
        Tell(report, Text(TestPrintProgramPath()) + " \"" + Text(kQueueName) + "\"", 2);
        const ProgramRun run = RunTestPrintProgram(kQueueName, {}, kProgramTimeout);
        if (!run.started) return Fail(report, run.error);
        TellProgramRun(report, run);
        if (!run.ended) return Fail(report, run.error);
    }

    bool printed = false;
    const auto job = WaitForJob(kQueueName, document, kJobTimeout, printed);
    std::cout << "\n";
    report.Step("What the spooler and the printer report");
    Tell(report, "The spooler reports the job:");
    if (!job) return Fail(report, "the spooler shows no job \"" + Text(document) + "\"");
    std::string jobLine = "job " + std::to_string(job->jobId) + " \"" + Text(job->document) +
                          "\": " + JobStatusWords(job->status) + ", " + Plural(job->pagesPrinted, "page", "pages") +
                          " printed";
    if (!job->statusText.empty()) jobLine += " (" + Text(job->statusText) + ")";
    Tell(report, jobLine, 2);
    const std::string deviceId = QueueDeviceId(kQueueName);
    Tell(report, "the printer's device ID: " + (deviceId.empty() ? std::string("(none)") : deviceId), 2);

    const auto now = ShowSimulatedPrinter();
    const std::vector<uint8_t> received = ReadReceivedBytes(before);
    std::string error;
    const auto stream = ParseReceivedStream(received, error);
    std::cout << "\n";
    std::string receivedLine = "The simulated printer received " + Plural(received.size(), "byte", "bytes");
    if (stream) {
        receivedLine += ": " + Plural(stream->copies.size(), "page", "pages") +
                        ", each a page header and a cyan, a magenta and a yellow plane";
        if (!stream->copies.empty())
            receivedLine += " of " + std::to_string(stream->copies[0].width) + " x " +
                            std::to_string(stream->copies[0].height) + " dots";
        receivedLine += ".";
    } else {
        receivedLine += ", not a job stream: " + error + ".";
    }
    Tell(report, receivedLine);
    if (now && !now->rejections.empty()) Tell(report, "It refused the data: " + Text(now->rejections.front()), 2);
    if (stream) {
        const CopyView paper = PaperView(kQueueName);
        for (size_t i = 0; i < stream->copies.size(); ++i) {
            const auto png = MachineRoot() / "printed" / (FileNameOf(document) + "-page-" + std::to_string(i + 1) + ".png");
            if (!SaveCopyAsPng(stream->copies[i], png, paper)) continue;
            Tell(report, "A picture of page " + std::to_string(i + 1) + " as it came out of the printer: " + png.string(), 2);
            report.Picture(png, "Page " + std::to_string(i + 1) + " on paper, from the planes the printer received");
        }
        if (!stream->copies.empty() && paper == CopyView::eOnPaperTurned180)
            Tell(report, "(This model is sent its pages turned by 180 degrees; the picture shows the sheet upright.)", 2);
    }

    std::cout << "\nStopped the spooler and the device service.\n";
    spooler.Stop();
    devices.Stop();
    if (!printed) return Fail(report, "the job did not print");
    report.Outcome(true, "Every step worked.");
    if (report.Write()) std::cout << "The report of the demo, with its pictures: " << report.PagePath().string() << "\n";
    return 0;
}
