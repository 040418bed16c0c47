// A real `machine demo` process: one machine folder serves one demo at a
// time, and SIGINT or SIGTERM stops everything it started within seconds,
// with 130 or 143 and the step it was at on its console.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>
#include <fstream>
#include <iterator>

#include "Machine/tool/MachineLock.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;

// Every program of the machine that a demo starts.
constexpr std::u16string_view kMachinePrograms[] = {u"devicesd", u"spoolerd", u"Vigilo.exe", u"QRNTPA.exe",
                                                   u"printphoto", u"Restocker.exe", u"Picferry.exe", u"machine"};

class DemoProcess : public testing::Test {
protected:
    // Starts the demo and waits until it has started its services.
    void StartDemo() {
        m_demo = std::make_unique<RunningTool>(std::vector<std::string>{"demo"}, m_root.path().parent_path() /
                                                                                    (m_root.path().filename().string() + "-demo.log"));
        ASSERT_GT(m_demo->Pid(), 0);
        bool started = false;
        for (const auto deadline = std::chrono::steady_clock::now() + 120s;
             !(started = AnyProcessOf(u"spoolerd") && AnyProcessOf(u"Vigilo.exe")) && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(started) << Console();
    }

    std::string Console() const {
        std::string text;
        for (const auto& line : m_demo->Lines()) text += "\n  | " + line;
        return text;
    }

    // Sends the signal and waits for the demo to end.
    ToolRun Interrupt(int signal) {
        kill(m_demo->Pid(), signal);
        return m_demo->Wait(20s);
    }

    void ExpectNothingLeft() {
        for (auto program : kMachinePrograms)
            EXPECT_FALSE(AnyProcessOf(program)) << std::string(program.begin(), program.end()) << " still runs";
        EXPECT_FALSE(MachineInUse());
    }

    ScopedMachineRoot m_root;
    std::unique_ptr<RunningTool> m_demo;
};

TEST_F(DemoProcess, ASecondUseOfTheFolderIsRefusedWhileTheDemoRunsThenSigintStopsEverything) {
    StartDemo();
    const auto use = MachineInUse();
    ASSERT_TRUE(use);
    EXPECT_EQ(use->use, "demo");
    ASSERT_EQ(use->processes.size(), 1u);
    EXPECT_EQ(use->processes[0].pid, m_demo->Pid());
    const std::string busy = "a demo is running on " + ShownMachineRoot() + " (process " + std::to_string(m_demo->Pid()) +
                             "); set QRN_MACHINE_ROOT for another machine";
    for (const auto& words : {std::vector<std::string>{"demo"}, {"start"}, {"create"}}) {
        SCOPED_TRACE(words[0]);
        const auto began = std::chrono::steady_clock::now();
        const ToolRun second = RunMachine(words, 20s);
        ASSERT_TRUE(second.ended) << second.Text();
        EXPECT_EQ(second.status, 1);
        EXPECT_TRUE(second.Said("machine " + words[0] + ": " + busy)) << second.Text();
        EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);  // at once, not after a wait
    }

    const auto began = std::chrono::steady_clock::now();
    const ToolRun run = Interrupt(SIGINT);
    ASSERT_TRUE(run.ended) << Console();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 15s);
    EXPECT_EQ(run.status, 130) << Console();
    ASSERT_FALSE(run.lines.empty());
    EXPECT_NE(run.lines.back().find("interrupted at step "), std::string::npos) << Console();
    EXPECT_NE(run.lines.back().find("(SIGINT)"), std::string::npos) << Console();
    ExpectNothingLeft();
    // The report says so at its top.
    std::ifstream page(m_root.path() / "report" / "index.html");
    const std::string html{std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()};
    EXPECT_NE(html.find("The demo was interrupted at step "), std::string::npos);
}

TEST_F(DemoProcess, SigtermStopsEverythingWith143) {
    StartDemo();
    const ToolRun run = Interrupt(SIGTERM);
    ASSERT_TRUE(run.ended) << Console();
    EXPECT_EQ(run.status, 143) << Console();
    ASSERT_FALSE(run.lines.empty());
    EXPECT_NE(run.lines.back().find("interrupted at step "), std::string::npos) << Console();
    ExpectNothingLeft();
    // The folder is free again.
    std::string busy;
    EXPECT_TRUE(MachineLock::Take("test", ThisProcess("test"), busy)) << busy;
}

}  // namespace
