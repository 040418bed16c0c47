// The media watcher's cycle over the fixture tree, with the wizard and the
// alert recorded: which sources start the wizard, when the alert comes up
// instead, and what a running wizard or a failed pass holds back.
#include <gtest/gtest.h>

#include "Apps/Vigilo/DeviceMonitor/DeviceTreeFixture.h"
#include "Apps/Vigilo/DeviceMonitor/MediaWatchCycle.h"
#include "Machine/devices/camera/CameraCodes.h"
#include "Platform/base/Clock.h"

namespace {

using namespace DeviceMonitor;
using namespace DeviceMonitorTesting;

const std::u16string kCam1 = u"USB\\VID_04A9&PID_3110\\CAM1";
const std::u16string kCam3 = u"USB\\VID_04A9&PID_3110\\CAM3";

struct MediaWatchCycleTest : DeviceTreeFixture {
    std::vector<std::u16string> launches;
    int alerts = 0;
    bool launchSucceeds = true;
    bool wizardRunning = false;
    MediaWatchCycle cycle{kWatched,
                          {[this](const std::u16string& argument) {
                               launches.push_back(argument);
                               return launchSucceeds;
                           },
                           [this] { return wizardRunning; }, [this] { ++alerts; }}};

    // A second answering camera behind the printer's hub.
    void AttachCam3() {
        tree.push_back(CameraNode(kCam3, kPrinterHub));
        cameras.push_back(Camera::SimCamera::Create());
        cameras.back()->Plug(PathOf(kCam3, kStillImageClass));
    }
    void DetachCam3() {
        tree.pop_back();
        cameras.back()->Unplug();
        cameras.pop_back();
    }
    std::vector<std::u16string> Paths(std::initializer_list<std::u16string> ids) {
        std::vector<std::u16string> paths;
        for (const auto& id : ids) paths.push_back(PathOf(id, kUsbDeviceClass));
        return paths;
    }
};

TEST_F(MediaWatchCycleTest, ACameraPresentAtStartStartsTheWizardWithItsPathOnce) {
    cycle.Run();
    EXPECT_EQ(launches, Paths({kCam1}));
    EXPECT_EQ(launches[0][0], u'\\');
    EXPECT_TRUE(cycle.WizardStarted());
    cycle.Run();  // the wizard has ended: it counts as ended, no pass
    EXPECT_FALSE(cycle.WizardStarted());
    cycle.Run();  // the camera is still there: not new
    EXPECT_EQ(launches.size(), 1u);
    EXPECT_EQ(alerts, 0);
}

TEST_F(MediaWatchCycleTest, ASourceAttachedWhileTheWizardRunsStartsItAfterItEnds) {
    wizardRunning = true;
    cycle.Run();
    AttachCam3();
    cycle.Run();
    cycle.Run();
    EXPECT_EQ(launches, Paths({kCam1}));
    wizardRunning = false;
    cycle.Run();  // sees the end
    cycle.Run();
    EXPECT_EQ(launches, Paths({kCam1, kCam3}));
}

TEST_F(MediaWatchCycleTest, TwoNewSourcesRaiseTheAlertAndStartNothingWhileTheyStay) {
    AttachCam3();
    cycle.Run();
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(launches.empty());
    cycle.Run();
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(launches.empty());
    // Gone for a pass and back: new again, alone this time.
    DetachCam3();
    cycle.Run();
    AttachCam3();
    cycle.Run();
    EXPECT_EQ(launches, Paths({kCam3}));
}

TEST_F(MediaWatchCycleTest, AFailedStartIsNotRetriedUntilTheSourceComesBack) {
    launchSucceeds = false;
    cycle.Run();
    EXPECT_FALSE(cycle.WizardStarted());
    cycle.Run();
    EXPECT_EQ(launches.size(), 1u);
}

TEST_F(MediaWatchCycleTest, ACameraIsProbedOnceWhileItStaysAttached) {
    // After the first probe the camera stops answering; still attached, it
    // neither drops out nor comes back as new.
    launchSucceeds = false;
    cycle.Run();
    cameras[0]->Unplug();
    cycle.Run();
    cameras[0]->Plug(PathOf(kCam1, kStillImageClass));
    cycle.Run();
    EXPECT_EQ(launches, Paths({kCam1}));
}

TEST_F(MediaWatchCycleTest, AProbeThatFailedIsMadeAgainAndAnAnswerTheCameraGaveIsKept) {
    ManualClock clock;
    SetClock(&clock);
    const struct {
        const char* firstProbe;
        Camera::SimCameraConfig config;
        std::optional<Camera::CameraFault> fault;
        size_t deviceInfoAsked;  // over the two passes
        bool started;            // by the second pass
    } cases[] = {
        {"refused: another program holds the camera", [] {
             Camera::SimCameraConfig c;
             c.busyForMs = 3000;
             return c;
         }(), std::nullopt, 1, true},
        {"failed: the pipe stalls", {}, Camera::CameraFault(Camera::FaultKind::eStall, Camera::kGetDeviceInfo), 2, true},
        {"answered: what comes back is no DeviceInfo", {},
         Camera::CameraFault(Camera::FaultKind::eReplaceDataset, Camera::kGetDeviceInfo, 0, 0, {1, 2}), 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstProbe);
        cameras[0]->Unplug();
        cameras[0] = Camera::SimCamera::Create(c.config);
        cameras[0]->Plug(PathOf(kCam1, kStillImageClass));
        if (c.fault) cameras[0]->InjectFault(*c.fault);
        std::vector<std::u16string> started;
        MediaWatchCycle watch(kWatched, {[&](const std::u16string& argument) {
                                             started.push_back(argument);
                                             return false;
                                         },
                                         [] { return false; }, [] {}});
        watch.Run();
        EXPECT_TRUE(started.empty());
        clock.Advance(3000);  // a later pass; the camera is let go meanwhile
        watch.Run();
        EXPECT_EQ(started, c.started ? Paths({kCam1}) : std::vector<std::u16string>{});
        EXPECT_EQ(cameras[0]->CountCommands(Camera::kGetDeviceInfo), c.deviceInfoAsked);
    }
    SetClock(nullptr);
}

TEST_F(MediaWatchCycleTest, AFailedPassKeepsWhatTheLastPassSaw) {
    launchSucceeds = false;
    cycle.Run();
    sourceError = ERROR_GEN_FAILURE;
    cycle.Run();
    sourceError = ERROR_SUCCESS;
    cycle.Run();
    EXPECT_EQ(launches.size(), 1u);
}

}  // namespace
