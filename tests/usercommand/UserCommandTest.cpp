// `machine user PLAN` against a live machine: the tool, a process of its own,
// follows the plan at the window of another program through the desktop
// endpoint devicesd hosts, and tells a wrong plan, a wait that runs out and
// a wrong command line by its exit status and a clear reason.
#include <gtest/gtest.h>

#include <algorithm>

#include "Machine/desktop/TestProgram.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

using namespace std::chrono_literals;

// Each test gets devicesd running and a test program showing a window titled "Order form" for
// `machine user` to act on.
class MachineUser : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
        m_program = std::make_unique<TestProgram>(DESKTOP_TEST_CHILD, std::vector<std::string>{"Order form"});
        // The test waits for "ready" so the window exists before any plan looks for it.
        ASSERT_EQ(m_program->Line(), "ready");
    }
    void TearDown() override {
        // The program is released before devicesd stops, while the desktop that devicesd hosts is
        // still there.
        m_program.reset();
        m_devices.Stop();
    }

    // `machine user` with these words after "user"; its output (standard
    // output and error) in run.userLines.
    ProgramRun User(std::vector<std::string> words) {
        // For example, {"read \"Order form\" 2"} becomes {"--root", <root>, "user", "read \"Order
        // form\" 2"}.
        words.insert(words.begin(), {"--root", MachineRoot().string(), "user"});
        // The tool's own log goes under the scoped root, and the run is limited to 60 seconds.
        return RunHostTool(QRN_MACHINE_TOOL, words, {}, m_root.path() / "tool.log", 60s);
    }

    // Members are built in declaration order (root, daemon, program) and destroyed in reverse.
    ScopedMachineRoot m_root;
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd};
    std::unique_ptr<TestProgram> m_program;
};

TEST_F(MachineUser, FollowsThePlanAtAnotherProgramsWindow) {
    const auto log = m_root.path() / "user.log";
    const auto pictures = m_root.path() / "pictures";
    // The plan is one word with its steps separated by ";". A title with a space is quoted, and
    // the number after it names a control of the window.
    const ProgramRun run = User({"wait \"Order form\"; click \"Order form\" 1; read \"Order form\" 2; "
                                 "picture \"Order form\" after-click",
                                 "--log", log.string(), "--pictures", pictures.string()});
    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 0u);
    // gtest evaluates the streamed `userLines[0]` only on failure, when the vector is not empty.
    EXPECT_TRUE(run.userLines.empty()) << run.userLines[0];
    // The click on control 1 reaches the program, which reports "pressed 1". Reading control 2
    // then gives "Pressed 1".
    EXPECT_EQ(m_program->Line(), "pressed 1");
    // Each step that finds the window logs a "user window" line first. The picture's file name is
    // "user-" plus the given name plus ".png".
    EXPECT_EQ(ReadUserLines(log), (std::vector<std::string>{
                                      "user window: Order form",
                                      "user click 1: Press",
                                      "user window: Order form",
                                      "user text 2: Pressed 1",
                                      "user picture: " + (pictures / "user-after-click.png").string(),
                                  }));
    EXPECT_GT(std::filesystem::file_size(pictures / "user-after-click.png"), 0u);

    // Without --log the lines go to standard output.
    const ProgramRun told = User({"read \"Order form\" 2"});
    ASSERT_TRUE(told.ended) << told.error;
    EXPECT_EQ(told.exitCode, 0u);
    // Without --log, the same lines are collected from standard output into `userLines`.
    EXPECT_EQ(told.userLines, (std::vector<std::string>{"user window: Order form", "user text 2: Pressed 1"}));
}

// Plan and waiting failures end with status 1, and command-line mistakes end with status 2. The
// expected line must match a whole line of output.
TEST_F(MachineUser, AWrongPlanAWaitInVainAndAWrongCommandLineEndTheToolWithTheReason) {
    const struct {
        std::vector<std::string> words;
        DWORD status;
        std::string said;  // a line of its output
    } cases[] = {
        {{"wait Nowhere", "--wait", "1"}, 1, "machine user: gave up waiting for the window \"Nowhere\""},
        {{"click \"Order form\" 1; frobnicate"},
         1,
         "machine user: the plan cannot be followed: step 2 (\"frobnicate\"): no step or program is called \"frobnicate\""},
        {{"wait \"Order form\"", "--wait", "soon"}, 2, "machine: --wait takes seconds from 0 to 3600, not soon"},
        {{"wait \"Order form\"", "--colour", "red"}, 2, "machine: no option --colour"},
        {{"wait \"Order form\"", "--log"}, 2, "machine: --log wants a value"},
    };
    for (const auto& c : cases) {
        // The first word names the failing case in gtest's output.
        SCOPED_TRACE(c.words[0]);
        const ProgramRun run = User(c.words);
        ASSERT_TRUE(run.ended) << run.error;
        EXPECT_EQ(run.exitCode, c.status);
        // The output must not be empty, which also makes `back()` valid in the message below.
        ASSERT_FALSE(run.userLines.empty());
        const bool said = std::find(run.userLines.begin(), run.userLines.end(), c.said) != run.userLines.end();
        EXPECT_TRUE(said) << run.userLines.back();
    }
    // The wrong plan's first step was not taken, nor was the window touched.
    std::vector<Desktop::Window> windows;
    ASSERT_EQ(Desktop::List(windows), ERROR_SUCCESS);
    const auto form = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.title == u"Order form"; });
    ASSERT_NE(form, windows.end());
    // Control 2 still reads "Not pressed", so the click in the plan that has "frobnicate" as its
    // second step was never carried out.
    EXPECT_EQ(form->Find(2)->text, u"Not pressed");
}

TEST_F(MachineUser, ARoutineOfAProgramNotRunningSaysSoOnceAndWaitsOnlyAsLongAsItIsTold) {
    const struct {
        const char* plan;
        const char* program;
    } cases[] = {
        {"QRNTPA close", "QRNTPA.exe"},
        {"Vigilo watch", "Vigilo.exe"},
        {"Picferry select all, finish", "Picferry.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        const auto began = std::chrono::steady_clock::now();
        // `--wait 2` limits how long each routine waits for its program to start.
        const ProgramRun run = User({c.plan, "--wait", "2"});
        ASSERT_TRUE(run.ended) << run.error;
        // Its routine would wait 30 s or longer by itself.
        EXPECT_LT(std::chrono::steady_clock::now() - began, 20s);
        EXPECT_EQ(run.exitCode, 1u);
        const std::string program = c.plan;
        // The routine's name is the plan's first word. For example, "Picferry select all, finish"
        // gives "Picferry waiting for: Picferry.exe to start".
        const std::string waiting = program.substr(0, program.find(' ')) + " waiting for: " + c.program + " to start";
        // The waiting line must appear exactly once, not once per retry.
        EXPECT_EQ(std::count(run.userLines.begin(), run.userLines.end(), waiting), 1) << waiting;
        const std::string gaveUp = std::string("machine user: gave up waiting for ") + c.program + " to start (it is not running)";
        EXPECT_NE(std::find(run.userLines.begin(), run.userLines.end(), gaveUp), run.userLines.end())
            << (run.userLines.empty() ? "" : run.userLines.back());
    }
}

TEST_F(MachineUser, TheUsageAndAnUnknownStepListTheStepsAndEachProgramsRoutines) {
    // The cases are an unknown step and an unknown option, and each must print the full list.
    for (const auto& words : {std::vector<std::string>{"frobnicate"}, std::vector<std::string>{"wait A", "--colour", "red"}}) {
        SCOPED_TRACE(words[0]);
        const ProgramRun run = User(words);
        ASSERT_TRUE(run.ended) << run.error;
        for (const char* listed : {"    wait TITLE", "    click TITLE ID", "    screen NAME", "    QRNTPA print|close",
                                   "    Restocker close|order|phone N", "    printphoto table N full|shrink",
                                   "    Vigilo watch|no-reminder|hide-icon|leave-open ...", "    Picferry STEP, STEP ..."}) {
            // `rfind(listed, 0) == 0` is a prefix test, so a listed line may go on past the text
            // checked here.
            const bool said = std::any_of(run.userLines.begin(), run.userLines.end(),
                                          [&](const std::string& line) { return line.rfind(listed, 0) == 0; });
            EXPECT_TRUE(said) << listed;
        }
    }
}

}  // namespace
