// The machine tool's command line and the commands that drive a machine by
// hand, on machines that are not ready for them: each says what is wrong
// and what to run, and does nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "FreshMachine.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/MachineLock.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;

// Each malformed command line must end with status 2, name the wrong word on its first line and
// print the usage; the empty command line is one of the cases.
TEST(MachineCommandLine, AWrongWordIsNamed) {
    ScopedMachineRoot root;
    const struct {
        std::vector<std::string> words;
        const char* said;
    } cases[] = {
        {{"frobnicate"}, "machine: no command \"frobnicate\""},
        {{"--colour", "red", "show"}, "machine: no option --colour"},
        {{"create", "extra"}, "machine: create takes no other word, not \"extra\""},
        {{"demo", "extra"}, "machine: demo takes no other word, not \"extra\""},
        {{"demo", "--fast"}, "machine: demo has no option --fast"},
        {{"demo", "--photo"}, "machine: demo --photo wants a file"},
        {{"stop", "now"}, "machine: stop takes no other word, not \"now\""},
        {{"print"}, "machine: print wants the photo file to print"},
        {{"print", "a.ppm", "b.ppm"}, "machine: print takes one file, not also \"b.ppm\""},
        {{"print", "a.ppm", "--copies", "2"}, "machine: print has no option --copies"},
        {{"print", "a.ppm", "--queue"}, "machine: print --queue wants the queue's name"},
        {{}, "machine: no command given"},
    };
    // Status 2 sets these command-line errors apart from status 1, which the other tests here
    // expect from a machine that is not ready.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const ToolRun run = RunMachine(c.words);
        ASSERT_TRUE(run.ended) << run.Text();
        EXPECT_EQ(run.status, 2);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines[0], c.said) << run.Text();
        EXPECT_TRUE(run.Said("usage: machine")) << run.Text();
    }
    // Nothing was made of the folder.
    EXPECT_FALSE(std::filesystem::exists(root.path() / "registry.db"));
}

// The run script is started through bash with a 10-second limit; for both entry points an extra
// word must give status 2 and the refusal message.
TEST(MachineCommandLine, TheRunScriptRefusesAWordAfterItsEntryPoint) {
    ScopedMachineRoot root;  // beside which the output is kept
    for (const char* entry : {"demo", "test"}) {
        const ToolRun run = RunProgram("/bin/bash", {QRN_RUN_SCRIPT, entry, "extra"}, 10s);
        ASSERT_TRUE(run.ended) << run.Text();
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.Said(std::string(entry) + " takes no other word, not \"extra\"")) << run.Text();
        // It stopped before installing or building anything.
        EXPECT_FALSE(run.Said("== ")) << run.Text();
    }
}

// Three unusable photos are tried: a missing file, a folder, and text named as a .jpg.
TEST(MachineCommandLine, TheDemosPhotoIsReadBeforeItsFirstStep) {
    ScopedMachineRoot root;
    const auto folder = root.path() / "a-folder";
    std::filesystem::create_directories(folder);
    const auto notAPhoto = root.path() / "notes.jpg";
    std::ofstream(notAPhoto) << "not a picture";
    const struct {
        std::filesystem::path photo;
        std::string said;
    } cases[] = {
        {root.path() / "missing.jpg", "cannot open " + (root.path() / "missing.jpg").string() + ": No such file or directory"},
        {folder, folder.string() + " is a folder, not a photo"},
        {notAPhoto, "cannot read " + notAPhoto.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo.string());
        // Each run must fail with status 1 and the photo's reason, print no "1. " step line and
        // leave no registry.db behind.
        const ToolRun run = RunMachine({"demo", "--photo", c.photo.string()}, 20s);
        ASSERT_TRUE(run.ended) << run.Text();
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.Said("machine demo: the photo cannot be printed: " + c.said)) << run.Text();
        EXPECT_FALSE(run.Said("1. ")) << run.Text();
        EXPECT_FALSE(std::filesystem::exists(root.path() / "registry.db"));
    }
}

// Where the machine stands before a hand-driven command.
enum class Stage { eNone, eCreated, eInstalled };

// eNone points the machine root at a subfolder that is never made, so no machine exists; eCreated
// makes the machine; eInstalled also installs the system from QRN_DATA_DIR.
void MakeStage(Stage stage, const std::filesystem::path& root) {
    if (stage == Stage::eNone) {
        SetMachineRoot(root / "nothing-here");
        return;
    }
    std::string message;
    ASSERT_EQ(CreateMachine(message), 0u) << message;
    if (stage == Stage::eInstalled) {
        InstallReport installed;
        ASSERT_TRUE(CreateInstalledMachine(QRN_DATA_DIR, installed));
    }
}

// Every command at every stage it is not ready for must end with status 1, its last line naming
// what is missing and what to run. "printer plug" always reports the device service as not running
// and lists every step still left, which shortens as the stage advances.
TEST(MachineCommandLine, EachCommandSaysWhatIsMissingAndWhatToRun) {
    const std::string none = "there is no machine at ";
    const std::string notInstalled = "the system is not installed on the machine at ";
    const std::string notStarted = "the machine's services are not running on ";
    const std::string noSpooler = "the spooler is not running for the machine at ";
    const struct {
        Stage stage;
        std::vector<std::string> words;
        std::string said;  // the start of the message after "machine <command>: "
        std::string run;   // what it says to run
    } cases[] = {
        {Stage::eNone, {"start"}, none, "(run: machine create)"},
        {Stage::eNone, {"logon"}, none, "(run: machine create)"},
        {Stage::eNone, {"stop"}, none, "(run: machine create)"},
        {Stage::eNone, {"print", "photo.ppm"}, none, "(run: machine create)"},
        {Stage::eNone, {"jobs"}, none, "(run: machine create)"},
        {Stage::eNone, {"printer", "plug"}, "the device service is not running", "(run: machine create, machine install, then machine start)"},
        {Stage::eCreated, {"start"}, notInstalled, "(run: machine install)"},
        {Stage::eCreated, {"logon"}, notInstalled, "(run: machine install)"},
        {Stage::eCreated, {"print", "photo.ppm"}, notInstalled, "(run: machine install)"},
        {Stage::eCreated, {"jobs"}, notInstalled, "(run: machine install)"},
        {Stage::eCreated, {"stop"}, notStarted, "(run: machine start)"},
        {Stage::eCreated, {"printer", "plug"}, "the device service is not running", "(run: machine install, then machine start)"},
        {Stage::eInstalled, {"logon"}, notStarted, "(run: machine start)"},
        {Stage::eInstalled, {"stop"}, notStarted, "(run: machine start)"},
        {Stage::eInstalled, {"print", "photo.ppm"}, noSpooler, "(run: machine start)"},
        {Stage::eInstalled, {"jobs"}, noSpooler, "(run: machine start)"},
        {Stage::eInstalled, {"printer", "plug"}, "the device service is not running", "(run: machine start)"},
    };
    // Each case gets a fresh folder, so no stage leaks into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0] + " at stage " + std::to_string(static_cast<int>(c.stage)));
        ScopedMachineRoot root;
        MakeStage(c.stage, root.path());
        const ToolRun run = RunMachine(c.words, 20s);
        ASSERT_TRUE(run.ended) << run.Text();
        EXPECT_EQ(run.status, 1);
        ASSERT_FALSE(run.lines.empty());
        const std::string& line = run.lines.back();
        // "printer" is followed by a second word, so its prefix reads "machine printer plug: ";
        // for {"jobs"} the prefix is "machine jobs: ".
        const std::string prefix = "machine " + (c.words[0] == "printer" ? std::string("printer plug") : c.words[0]) + ": ";
        // rfind at position 0 returns 0 only when the line starts with the expected text.
        EXPECT_EQ(line.rfind(prefix + c.said, 0), 0u) << run.Text();
        EXPECT_TRUE(line.ends_with(c.run)) << run.Text();
        // Nothing was started or locked.
        EXPECT_FALSE(MachineInUse());
        // No case may leave the device daemon running, including a failed start.
        EXPECT_FALSE(AnyProcessOf(u"devicesd"));
        // Clears the root MakeStage may have set to "nothing-here" before this case's folder goes
        // out of scope.
        SetMachineRoot({});
    }
}

}  // namespace
