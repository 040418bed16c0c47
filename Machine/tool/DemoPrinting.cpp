// The main job's printing steps: the printer plugged in, with the test page
// its installation prints, and a photo printed with the document's choices.
#include "Apps/QRNTPA/testpage/TestPageLayout.h"
#include "Machine/tool/DemoPhoto.h"
#include "Machine/tool/DemoRun.h"
#include "Machine/tool/PrintRun.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kProgramTimeout = 120s;
constexpr auto kJobTimeout = 60s;
// The colour page's choice for the photo: the second table, the picture shrunk.
constexpr std::string_view kPreferencesPlan = "table 1 shrink";
// The default photo's file name, which becomes the document name the job watch waits for.
constexpr char16_t kPhotoName[] = u"Sunset over the hills.ppm";

// Builds the dialog's account from tagged lines of the user's log, taking for each the text Said
// finds after that prefix; the last call passes an index of 1 for the reminder's window line.
void TellTestPrintProgram(DemoStory& story, const std::vector<std::string>& lines) {
    story.Tell("It showed its dialog \"" + Said(lines, "QRNTPA window: ") + "\":", 2);
    story.Tell(Said(lines, "QRNTPA text 1001: ") + " " + Said(lines, "QRNTPA text 1002: "), 4);
    story.Tell("A simulated user pressed \"" + Said(lines, "QRNTPA click 1000: ") + "\".", 2);
    story.Tell("The program said: \"" + Said(lines, "QRNTPA progress: ") + "\"", 2);
    story.Tell("The user pressed \"" + Said(lines, "QRNTPA click 2: ") + "\", read the reminder \"" +
                   Said(lines, "QRNTPA window: ", 1) + "\" and pressed OK.",
               2);
}

}  // namespace

// Fails when the watch saw no job; otherwise tells the job and its pages before judging, so the
// story shows what arrived even when the job did not print.
bool DemoRun::TellPrinted(std::u16string_view document, JobWatch& watch, uint64_t offset) {
    const auto [job, printed] = watch.Result();
    if (!job) return m_story.Failed("the spooler shows no job \"" + Utf16ToUtf8(document) + "\"");
    m_story.TellJob(*job);
    // Pages are told from `offset`, the received byte count taken before the job, so earlier jobs'
    // bytes are not told again.
    const bool stream = m_story.TellPrintedPages(document, offset);
    if (!printed) return m_story.Failed("the job \"" + Utf16ToUtf8(document) + "\" did not print");
    // True only when the job printed and a stream reached the printer.
    return stream || m_story.Failed("the printer did not receive a job stream");
}

bool DemoRun::PlugPrinterIn() {
    m_story.Step("The printer is plugged in");
    m_story.Tell("machine printer plug: the printer's cable goes in; the device installer installs it with QRNCoIns.dll:");
    // The byte count before the plug, so that only the test page's stream is told afterwards.
    const uint64_t before = ReceivedBytesSoFar();
    // The watch is in place before the installer can print the test page.
    JobWatch watch(kQueueName, std::u16string(TestPageLayout::kDocumentName), kJobTimeout);
    // The co-installer starts the test print program: a simulated user waits
    // for its dialog, prints the test page and closes it.
    const auto userLog = MachineRoot() / "run" / "QRNTPA-user.log";
    // Started before the machine tool, so it is already waiting when the co-installer starts the
    // test print program.
    const auto user = StartUser("QRNTPA print", userLog, PicturesFolder());
    const ProgramRun plug = RunHostTool(m_build.machineTool, {"--root", MachineRoot().string(), "printer", "plug"}, {},
                                        MachineRoot() / "run" / "plug.log", kProgramTimeout);
    for (const auto& line : plug.userLines) m_story.Tell(line, 2);
    // A step that fails here stops the user, who waits in vain.
    if (!plug.ended || plug.exitCode != 0)
        return m_story.Failed(plug.error.empty() ? "the printer was not installed" : plug.error);
    // A zero exit is not enough: the tool must also report an installed queue.
    if (Said(plug.userLines, "printer: installed ").empty())
        return m_story.Failed("the device installer created no print queue");

    const auto phone = ShowSimulatedPrinter();
    if (!phone) return m_story.Failed("the device service does not show its printer");
    m_story.Tell("The co-installer sent the phone list to the printer, which stored it " +
                 std::to_string(phone->phoneListsStored) + (phone->phoneListsStored == 1 ? " time" : " times") +
                 ": " + std::to_string(phone->phoneList.size()) + " entries.");
    // Exactly one store is required; a count of 2, for example, fails the step.
    if (phone->phoneListsStored != 1) return m_story.Failed("the phone list was not stored exactly once");

    m_story.Tell("It started the test print program on the new queue: " + Utf16ToUtf8(TestPrintProgramPath()) + " \"" +
                 Utf16ToUtf8(kQueueName) + "\"");
    // Waits for the test print user; its outcome is judged only after its lines and pictures are
    // told.
    const std::string outcome = user->Finish();
    const auto lines = ReadUserLines(userLog);
    TellTestPrintProgram(m_story, lines);
    m_story.NotePictures("QRNTPA", "started by the co-installer");
    m_story.TellPictures(lines, "QRNTPA");
    if (!outcome.empty()) return m_story.Failed("the test print program did not run to its end (its user " + outcome + ")");
    if (!TellPrinted(TestPageLayout::kDocumentName, watch, before)) return false;
    m_story.Tell("The printer's device ID: " + QueueDeviceId(kQueueName));
    // The step ends with the status monitor finding the new queue.
    return StatusMonitorPicksUpTheQueue();
}

bool DemoRun::PrintPhoto() {
    m_story.Step("A photo printed with the document's colour table and picture size");
    std::filesystem::path photo;
    // A photo given in the settings wins; otherwise the landscape is drawn under the machine root.
    if (m_photo) {
        photo = *m_photo;
    } else {
        photo = MachineRoot() / "photos" / Utf16ToUtf8(kPhotoName);
        if (!WriteDemoPhoto(photo)) return m_story.Failed("cannot write the photo " + photo.string());
    }
    // The job's document name is the photo's file name, e.g. Sunset over the hills.ppm.
    const std::u16string document = Utf8ToUtf16(photo.filename().string());
    m_story.Tell("The photo tool prints " + photo.string() + "; first it shows the printing preferences,");
    m_story.Tell("where a simulated user picks the second colour table and a shrunk picture on the colour page:", 2);
    // The byte count before this job, so only the photo's stream is told.
    const uint64_t before = ReceivedBytesSoFar();
    JobWatch watch(kQueueName, document, kJobTimeout);
    const ProgramRun run =
        RunPhotoPrint(m_build.printPhoto, kQueueName, photo, kProgramTimeout, kPreferencesPlan, {}, PicturesFolder());
    // Picture lines are left to TellPictures, so they are not told as text.
    for (const auto& l : run.userLines)
        if (!IsPictureLine(l)) m_story.Tell(l, 2);
    m_story.TellPictures(run.userLines, "printphoto");
    if (!run.ended || run.exitCode != 0)
        return m_story.Failed(run.error.empty() ? "the photo did not print" : run.error);
    // Both the printed job and the monitor's following of it must hold; && skips the monitor check
    // after a failure.
    return TellPrinted(document, watch, before) && StatusMonitorFollowedTheJob(document);
}
