// The README's hand-driving paragraph as written, on a fresh machine folder:
// create, install, start, logon, the printer plugged in, a photo printed,
// its job listed, and stop, each a `machine` command of its own.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "Machine/tool/DemoPhoto.h"
#include "Machine/tool/MachineLock.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;

constexpr std::u16string_view kStarted[] = {u"devicesd", u"spoolerd", u"Vigilo.exe"};

TEST(HandDrivenMachine, FromCreateToAPrintedPhotoItsJobsListedAndStop) {
    ScopedMachineRoot root;
    SetMachineRoot(root.path() / "machine");
    const auto photo = root.path() / "Sunset.ppm";
    ASSERT_TRUE(WriteDemoPhoto(photo, 300, 200));
    auto step = [](const std::vector<std::string>& words, std::chrono::milliseconds timeout = 120s) {
        const ToolRun run = RunMachine(words, timeout);
        EXPECT_TRUE(run.ended) << run.Text();
        EXPECT_EQ(run.status, 0) << words[0] << run.Text();
        return run;
    };
    step({"create"});
    step({"install"});
    const ToolRun started = step({"start"});
    EXPECT_TRUE(started.Said("Started the device service (devicesd, process ")) << started.Text();
    // The started services hold the folder after the tool has ended.
    const auto use = MachineInUse();
    ASSERT_TRUE(use);
    EXPECT_EQ(use->use, "services");
    ASSERT_EQ(use->processes.size(), 2u);
    for (const auto& p : use->processes) EXPECT_TRUE(p.Running()) << p.name;
    for (const auto& words : {std::vector<std::string>{"start"}, {"create"}, {"demo"}}) {
        const ToolRun again = RunMachine(words, 20s);
        EXPECT_EQ(again.status, 1) << again.Text();
        EXPECT_TRUE(again.Said("the services of machine start are running on " + ShownMachineRoot() + " (devicesd process " +
                               std::to_string(use->processes[0].pid) + ", spoolerd process " +
                               std::to_string(use->processes[1].pid) + "); run machine stop"))
            << again.Text();
    }

    const ToolRun logon = step({"logon"});
    EXPECT_TRUE(logon.Said("started Vigilo.exe (process ")) << logon.Text();
    EXPECT_EQ(RunMachine({"logon"}, 20s).status, 1);  // once per session
    const ToolRun plug = step({"printer", "plug"});
    EXPECT_TRUE(plug.Said("printer: installed ")) << plug.Text();

    // With the ribbon out the job waits in the queue, where `machine jobs` lists it.
    step({"printer", "error", "ribbon-out"});
    auto printing = std::async(std::launch::async, [&] { return RunMachine({"print", photo.string()}, 180s); });
    bool listed = false;
    ToolRun jobs;
    for (const auto deadline = std::chrono::steady_clock::now() + 60s; !listed && std::chrono::steady_clock::now() < deadline;) {
        jobs = step({"jobs"}, 20s);
        listed = jobs.Said("Varnel Photo Printer 770-") && jobs.Said("\"Sunset.ppm\"") && jobs.Said("of 1 page printed");
        if (!listed) std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(listed) << jobs.Text();
    step({"printer", "clear"});
    const ToolRun printed = printing.get();
    EXPECT_EQ(printed.status, 0) << printed.Text();
    EXPECT_TRUE(printed.Said("\"Sunset.ppm\" on \"Varnel Photo Printer 770\": printed")) << printed.Text();
    const ToolRun shown = step({"printer", "show"});
    EXPECT_FALSE(shown.Said("pages printed: 0,")) << shown.Text();

    const ToolRun stopped = step({"stop"});
    for (const char* name : {"Vigilo.exe (process ", "spoolerd (process ", "devicesd (process "})
        EXPECT_TRUE(stopped.Said(name)) << stopped.Text();
    for (auto program : kStarted) EXPECT_FALSE(AnyProcessOf(program));
    EXPECT_FALSE(MachineInUse());
    // Stopped is stopped: a second stop says there is nothing to stop.
    const ToolRun again = RunMachine({"stop"}, 20s);
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.Said("(run: machine start)")) << again.Text();
    SetMachineRoot({});
}

}  // namespace
