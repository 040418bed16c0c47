// The media watcher's thread on the injected clock: the wizard it starts
// after the first sleep, with the source as the program's first argument,
// and a destructor that does not wait out the sleep nor an open alert.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "Apps/Vigilo/DeviceMonitor/DeviceTreeFixture.h"
#include "Apps/Vigilo/DeviceMonitor/MediaWatcher.h"
#include "Platform/base/Clock.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/MessageBox.h"

namespace {

using namespace DeviceMonitor;
using namespace DeviceMonitorTesting;

constexpr char16_t kWizard[] = u"C:\\Program Files\\Varnel Photo\\Picferry.exe";

struct MediaWatcherTest : DeviceTreeFixture {
    ScopedMachineRoot root;
    ManualClock clock;
    std::filesystem::path starts = root.drive() / "Picferry-starts.txt";

    void SetUp() override {
        DeviceTreeFixture::SetUp();
        const auto host = *MapWindowsPath(kWizard);
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(WIZARD_STANDIN, host);
        SetClock(&clock);
    }
    void TearDown() override {
        SetClock(nullptr);
        DeviceTreeFixture::TearDown();
    }
    // The stand-in's record, once it has written a whole line (real time,
    // bounded): the file exists a moment before its line is in it.
    std::string Starts() {
        std::string text;
        for (int i = 0; i < 2000; ++i) {
            std::ifstream in(starts);
            text.assign(std::istreambuf_iterator<char>(in), {});
            if (!text.empty() && text.back() == '\n') break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return text;
    }
};

TEST_F(MediaWatcherTest, TheFirstPassAfterTheSleepStartsTheWizardForTheCameraBehindThePrinter) {
    MediaWatcher watcher(kWatched, kWizard, [] { ADD_FAILURE() << "no alert for one source"; });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_FALSE(std::filesystem::exists(starts));
    clock.Advance(kMediaPollIntervalMs);
    EXPECT_EQ(Starts(), "\\\\?\\USB#VID_04A9&PID_3110#CAM1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}\n");
}

TEST_F(MediaWatcherTest, TheDestructorEndsTheWorkerInTheMiddleOfItsSleep) {
    auto watcher = std::make_unique<MediaWatcher>(kWatched, kWizard, nullptr);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    watcher.reset();
    EXPECT_FALSE(std::filesystem::exists(starts));
}

TEST_F(MediaWatcherTest, TheDestructorClosesTheAlertTheWorkerShowsAndEndsIt) {
    // A second camera behind the printer: two sources are new at once.
    const std::u16string second = u"USB\\VID_04A9&PID_3110\\CAM3";
    tree.push_back(CameraNode(second, kPrinterHub));
    cameras.push_back(Camera::SimCamera::Create());
    cameras.back()->Plug(PathOf(second, kStillImageClass));
    constexpr char16_t kTitle[] = u"Several sources";
    int alerts = 0;
    auto watcher = std::make_unique<MediaWatcher>(kWatched, kWizard, [&] {
        ++alerts;
        MessageBoxW(nullptr, u"Use one source only.", kTitle, MB_OK);
    });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    clock.Advance(kMediaPollIntervalMs);
    ASSERT_NE(Automation::WaitForTopWindow(kTitle), nullptr);

    // The end of the session: the watcher goes while its alert is open.
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread ending([&] {
        watcher.reset();
        done.set_value();
    });
    const bool endedWithTheAlertOpen = ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(endedWithTheAlertOpen) << "the destructor waited for the user to close the alert";
    // Closed as the user would, so that a watcher that waited ends all the same.
    if (!endedWithTheAlertOpen) Automation::ClickControl(Automation::FindTopWindow(kTitle), IDOK);
    ending.join();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(Automation::FindTopWindow(kTitle), nullptr);
    EXPECT_FALSE(std::filesystem::exists(starts));
}

TEST(LaunchPhotoTransfer, AProgramThatIsNotThereStartsNothing) {
    ScopedMachineRoot root;
    PROCESS_INFORMATION process{};
    EXPECT_FALSE(MediaWatcher::LaunchPhotoTransfer(u"E:", u"C:\\Missing\\Picferry.exe", process));
    EXPECT_EQ(process.hProcess, nullptr);
}

}  // namespace
