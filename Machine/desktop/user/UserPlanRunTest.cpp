// Following plans at another program's window: each step acts on the window
// of the desktop's test program, a process of its own, and says what it did;
// a wait that runs out gives up naming what it waited for; a stopped user
// stops at once and says nothing of it.
#include <gtest/gtest.h>

#include <fstream>

#include "Machine/desktop/DesktopService.h"
#include "Machine/desktop/TestProgram.h"
#include "Machine/desktop/user/UserPlan.h"
#include "Machine/desktop/user/UserThread.h"
#include "Machine/ipc/IpcServer.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/sync/Sync.h"

namespace {

using namespace std::chrono_literals;

// The test program's controls (Machine/desktop/testchild/DesktopTestChild.cpp).
constexpr int32_t kPressed = 2, kBox = 3, kEdit = 4, kColours = 5;
constexpr char kTitle[] = "Plan form";

class UserPlanRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_server.Start(), ERROR_SUCCESS);
        m_program = std::make_unique<TestProgram>(DESKTOP_TEST_CHILD, std::vector<std::string>{kTitle});
        ASSERT_EQ(m_program->Line(), "ready");
    }
    void TearDown() override {
        m_program.reset();
        m_server.Stop();
    }

    // The lines the user wrote since the last call.
    std::vector<std::string> NewLines() {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        size_t n = 0;
        for (std::string line; std::getline(in, line); ++n)
            if (n >= m_linesRead) lines.push_back(line);
        m_linesRead = n;
        return lines;
    }
    // The test program's window as it stands, items and check states included.
    Desktop::Window Form() {
        Desktop::Window form;
        EXPECT_EQ(Desktop::WaitForWindow(Utf8ToUtf16(kTitle), form), ERROR_SUCCESS);
        Desktop::Window described;
        EXPECT_EQ(Desktop::Describe(form.handle, described), ERROR_SUCCESS);
        return described;
    }

    ScopedMachineRoot m_root;
    DesktopService m_service;
    IpcServer m_server{ServiceSocketPath(kDesktopServiceName), m_service};
    std::unique_ptr<TestProgram> m_program;
    std::filesystem::path m_log = m_root.path() / "user.log";
    std::filesystem::path m_pictures = m_root.path() / "pictures";
    DesktopUser m_user{"user", m_log, m_pictures};
    size_t m_linesRead = 0;
};

TEST_F(UserPlanRun, EachStepActsOnTheWindowOfAnotherProgramAndSaysWhatItDid) {
    const std::string form = std::string("\"") + kTitle + "\"";
    const struct {
        std::string plan;
        std::vector<std::string> lines;
        std::vector<std::string> heard;  // what the program says it got
        std::function<void(const Desktop::Window&)> shows;
    } steps[] = {
        {"wait " + form, {"user window: Plan form"}, {}, {}},
        {"read " + form + " 2 1", {"user window: Plan form", "user text 2: Not pressed", "user text 1: Press"}, {}, {}},
        {"click " + form + " 1; click " + form + " 1",
         {"user click 1: Press", "user click 1: Press"},
         {"pressed 1", "pressed 2"},
         [](const Desktop::Window& w) { EXPECT_EQ(w.Find(kPressed)->text, u"Pressed 2"); }},
        {"type " + form + " 4 \"two words\"", {"user type 4: two words"}, {},
         [](const Desktop::Window& w) { EXPECT_EQ(w.Find(kEdit)->text, u"two words"); }},
        {"choose " + form + " 5 2", {"user choose 5: Blue"}, {},
         [](const Desktop::Window& w) { EXPECT_EQ(w.Find(kColours)->selected, std::vector<int32_t>{2}); }},
        {"check " + form + " 3 on", {"user check 3: on"}, {},
         [](const Desktop::Window& w) { EXPECT_EQ(w.Find(kBox)->check, 1); }},
        {"check " + form + " 3 off", {"user check 3: off"}, {},
         [](const Desktop::Window& w) { EXPECT_EQ(w.Find(kBox)->check, 0); }},
        {"key " + form + " F11", {"user key F11: Plan form"}, {"key down 122", "key up 122"}, {}},
        {"picture " + form + " form; screen whole",
         {"user picture: " + (m_pictures / "user-form.png").string(), "user picture: " + (m_pictures / "user-whole.png").string()},
         {},
         [&](const Desktop::Window&) {
             for (const char* file : {"user-form.png", "user-whole.png"}) EXPECT_GT(std::filesystem::file_size(m_pictures / file), 0u);
         }},
        {"close " + form + "; gone " + form, {"user close: Plan form", "user gone: Plan form"}, {"closed"}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.plan);
        ASSERT_NO_THROW(RunUserPlan(step.plan, m_user));
        EXPECT_EQ(NewLines(), step.lines);
        for (const auto& line : step.heard) EXPECT_EQ(m_program->Line(), line);
        if (step.shows) step.shows(Form());
    }
}

TEST_F(UserPlanRun, AWaitThatRunsOutGivesUpNamingWhatItWaitedFor) {
    const struct {
        const char* plan;
        const char* waitedFor;
    } cases[] = {
        {"wait Nowhere", "the window \"Nowhere\""},
        {"click \"Plan form\" 99", "control 99 of the window \"Plan form\""},
        {"read \"Plan form\"; gone \"Plan form\"", "the window \"Plan form\" to close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        try {
            RunUserPlan(c.plan, m_user, 300ms);
            ADD_FAILURE() << "followed";
        } catch (const DesktopUser::GaveUp& e) {
            EXPECT_EQ(std::string(e.what()), c.waitedFor);
        }
        const auto lines = NewLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), std::string("user gave up waiting for: ") + c.waitedFor);
    }
}

TEST_F(UserPlanRun, AWrongPlanDoesNothing) {
    // The click of the first step is never made: the plan is read whole first.
    EXPECT_THROW(RunUserPlan("click \"Plan form\" 1; click \"Plan form\"", m_user), UserPlanError);
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(Form().Find(kPressed)->text, u"Not pressed");
}

TEST_F(UserPlanRun, AStoppedUserStopsWaitingAndSaysNothing) {
    UserThread user("read \"Plan form\"; wait Nowhere", m_user);
    // Stopped whenever: what is there is still seen, what never comes is
    // waited for no longer (not for the 30 s of a wait).
    user.Stop();
    EXPECT_EQ(WaitForSingleObject(user.Ended(), 10'000), WAIT_OBJECT_0);
    EXPECT_EQ(user.Finish(), "stopped while waiting for: the window \"Nowhere\"");
    EXPECT_EQ(NewLines(), std::vector<std::string>{"user window: Plan form"});
}

TEST_F(UserPlanRun, AUserThreadTellsHowItsPlanEnded) {
    UserThread done("click \"Plan form\" 1", m_user);
    EXPECT_EQ(done.Finish(), "");
    EXPECT_EQ(m_program->Line(), "pressed 1");
    UserThread gaveUp("wait Nowhere", m_user, 200ms);
    EXPECT_EQ(gaveUp.Finish(), "gave up waiting for: the window \"Nowhere\"");
    EXPECT_THROW(UserThread("wait", m_user), UserPlanError);
}

}  // namespace
