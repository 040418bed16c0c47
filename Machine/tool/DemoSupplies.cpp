// The main job's supplies step: the order dialog with the printer's counts
// and the phone numbers to order by.
#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Machine/tool/DemoRun.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintRun.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kProgramTimeout = 60s;

}  // namespace

bool DemoRun::OrderSupplies() {
    m_story.Step("The supplies ordering program");
    // The installed program's path, joined with a backslash as the machine sees paths.
    const std::u16string program = std::u16string(kProgramFolder) + u"\\Restocker.exe";
    m_story.Tell("Running Restocker.exe; a simulated user reads the order dialog and closes it:");
    // The "close" plan has the simulated user close the dialog; what it read and pictured comes
    // back in run.userLines.
    const ProgramRun run = RunProgramWithUser(program, {}, "close", {}, kProgramTimeout, PicturesFolder());
    if (!run.started) return m_story.Failed(run.error);
    const auto& lines = run.userLines;
    m_story.Tell("It showed \"" + Said(lines, "Restocker window: ") + "\":", 2);
    m_story.Tell(Said(lines, "Restocker text " + std::to_string(COrderSuppliesDialog::kRemainingText) + ": "), 4);
    int phones = 0;
    // Phones are read as "Restocker phone 0: ", then 1, 2 and on, stopping at the first index with
    // no line or an empty text, so a gap ends the list.
    for (std::string entry; !(entry = Said(lines, "Restocker phone " + std::to_string(phones) + ": ")).empty(); ++phones)
        m_story.Tell("phone: " + entry, 4);
    m_story.TellPictures(lines, "Restocker");
    // The exit code is checked only after the dialog and its pictures are told, so a failed run
    // still shows what was seen.
    if (!run.ended || run.exitCode != 0)
        return m_story.Failed(run.error.empty() ? "Restocker.exe ended with exit code " + std::to_string(run.exitCode)
                                                : run.error);
    // A run that ends well but lists no phone number still fails the step.
    if (phones == 0) return m_story.Failed("the order dialog listed no phone number");
    m_story.Tell("The user pressed \"" + Said(lines, "Restocker click " + std::to_string(IDCANCEL) + ": ") + "\"; the program ended.", 2);
    return true;
}
