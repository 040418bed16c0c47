// The main job, told as it happens.
#include "Machine/tool/Demo.h"

#include <iostream>

#include "Apps/QRNTPA/testpage/TestPageLayout.h"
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

int Fail(const std::string& what) {
    std::cout << "Stopped: " << what << "\n";
    return 1;
}

void TellProgramRun(const ProgramRun& run) {
    const auto& lines = run.userLines;
    std::cout << "  It showed its dialog \"" << Said(lines, "QRNTPA window: ") << "\":\n";
    std::cout << "    " << Said(lines, "QRNTPA text 1001: ") << " " << Said(lines, "QRNTPA text 1002: ") << "\n";
    std::cout << "  A simulated user pressed \"" << Said(lines, "QRNTPA click 1000: ") << "\".\n";
    std::cout << "  The program said: \"" << Said(lines, "QRNTPA progress: ") << "\"\n";
    std::cout << "  The user pressed \"" << Said(lines, "QRNTPA click 2: ") << "\", read the reminder \""
              << Said(lines, "QRNTPA window: ", 1) << "\" and pressed OK.\n";
    std::cout << "  The program ended with exit code " << run.exitCode << ".\n";
}

}  // namespace

int RunDemo(const DemoSettings& settings) {
    const BuildOutputs build = TheBuildOutputs();
    std::cout << "The simulated machine is the folder " << MachineRoot().string() << ":\n"
              << "  its drive C is the folder C, its registry the file registry.db.\n\n";

    std::string message;
    if (CreateMachine(message) != ERROR_SUCCESS) return Fail("cannot create the machine: " + message);
    const InstallReport installed = InstallSystem(settings.dataFolder, build);
    if (installed.error) return Fail("setup failed: " + installed.message);
    std::cout << "Setup installed " << installed.installed.size() << " files: the DLLs into "
              << Text(kSystemDirectory) << ", the programs and language packs into " << Text(kProgramFolder) << ".\n";
    for (const auto& m : installed.missing) std::cout << "  (not built yet: " << m << ")\n";

    // The printer keeps what it takes in a file, for the picture below.
    std::error_code ec;
    std::filesystem::create_directories(ReceivedBytesFile().parent_path(), ec);
    std::filesystem::remove(ReceivedBytesFile(), ec);
    ServiceDaemon devices("the device service", build.devicesd, {ReceivedBytesSetting()});
    ServiceDaemon spooler("the spooler", build.spoolerd);
    if (!devices.Start(message)) return Fail(message);
    if (!spooler.Start(message)) return Fail(message);
    bool added = false;
    if (DWORD e = InstallPrintQueue(added)) return Fail("the spooler refused the print queue (error " + std::to_string(e) + ")");
    // The spooler opens the queues' ports when it starts: a new queue needs a new start.
    if (added) {
        spooler.Stop();
        if (!spooler.Start(message)) return Fail(message);
    }
    if (added) std::cout << "Setup added the print queue \"" << Text(kQueueName) << "\" on port " << Text(kQueuePort) << ".\n";
    const auto printer = ShowSimulatedPrinter();
    std::cout << "Started the device service: the simulated printer is plugged in"
              << (printer ? " at " + Text(printer->path) : std::string()) << ".\n";
    std::cout << "Started the spooler: the print queue \"" << Text(kQueueName) << "\" prints through QRNLM.dll to port "
              << Text(kQueuePort) << ", where the printer is.\n\n";

    const uint64_t before = ReceivedBytesSoFar();
    std::u16string document;
    if (settings.photo) {
        document = Utf8ToUtf16(settings.photo->filename().string());
        std::cout << "Printing the photo " << settings.photo->string() << " with the photo tool:\n";
        const ProgramRun run = RunPhotoPrint(build.printPhoto, kQueueName, *settings.photo, kProgramTimeout);
        for (const auto& l : run.userLines) std::cout << "  " << l << "\n";
        if (!run.ended || run.exitCode != 0) return Fail(run.error.empty() ? "the photo did not print" : run.error);
    } else {
        document = TestPageLayout::kDocumentName;
        std::cout << "Running the test print program, as the installer does after setup:\n  "
                  << Text(TestPrintProgramPath()) << " \"" << Text(kQueueName) << "\"\n";
        const ProgramRun run = RunTestPrintProgram(kQueueName, {}, kProgramTimeout);
        if (!run.started) return Fail(run.error);
        TellProgramRun(run);
        if (!run.ended) return Fail(run.error);
    }

    bool printed = false;
    const auto job = WaitForJob(kQueueName, document, kJobTimeout, printed);
    std::cout << "\nThe spooler reports the job:\n";
    if (!job) return Fail("the spooler shows no job \"" + Text(document) + "\"");
    std::cout << "  job " << job->jobId << " \"" << Text(job->document) << "\": " << JobStatusWords(job->status)
              << ", " << Plural(job->pagesPrinted, "page", "pages") << " printed";
    if (!job->statusText.empty()) std::cout << " (" << Text(job->statusText) << ")";
    std::cout << "\n";
    const std::string deviceId = QueueDeviceId(kQueueName);
    std::cout << "  the printer's device ID: " << (deviceId.empty() ? "(none)" : deviceId) << "\n";

    const auto now = ShowSimulatedPrinter();
    const std::vector<uint8_t> received = ReadReceivedBytes(before);
    std::string error;
    const auto stream = ParseReceivedStream(received, error);
    std::cout << "\nThe simulated printer received " << Plural(received.size(), "byte", "bytes");
    if (stream) {
        std::cout << ": " << Plural(stream->copies.size(), "page", "pages")
                  << ", each a page header and a cyan, a magenta and a yellow plane";
        if (!stream->copies.empty())
            std::cout << " of " << stream->copies[0].width << " x " << stream->copies[0].height << " dots";
        std::cout << ".\n";
    } else {
        std::cout << ", not a job stream: " << error << ".\n";
    }
    if (now && !now->rejections.empty()) std::cout << "  It refused the data: " << Text(now->rejections.front()) << "\n";
    if (stream) {
        for (size_t i = 0; i < stream->copies.size(); ++i) {
            const auto png = MachineRoot() / "printed" / (FileNameOf(document) + "-page-" + std::to_string(i + 1) + ".png");
            if (SaveCopyAsPng(stream->copies[i], png))
                std::cout << "  A picture of page " << i + 1 << ", its planes put together again: " << png.string()
                          << "\n";
        }
        if (!stream->copies.empty() && !settings.photo)
            std::cout << "  (This model prints pages turned by 180 degrees, so the picture is upside down.)\n";
    }

    std::cout << "\nStopped the spooler and the device service.\n";
    spooler.Stop();
    devices.Stop();
    return printed ? 0 : 1;
}
