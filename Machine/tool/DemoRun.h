// The main job's steps on one machine, in the order a new user meets them:
// setup on a fresh machine, the services and the status monitor started as
// at log-on, the printer plugged in (its device installer, co-installer and
// test print, the monitor picking the queue up), a photo printed with the
// document's preferences chosen in the driver's pages (the monitor following
// its job), the ribbon running low (the monitor's alert answered "don't
// remind me"), the supplies order dialog, a card of photos in the
// printer's reader and then a camera, each copied by the wizard the monitor
// starts (the camera's originals deleted); then everything stops. Every program runs as a process of
// its own with a simulated user, who takes pictures of the windows it meets.
// Each step answers false after telling why it failed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "Machine/tool/Deliverables.h"
#include "Machine/tool/DemoStory.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"

class DemoRun {
public:
    DemoRun(DemoStory& story, std::filesystem::path dataFolder, std::optional<std::filesystem::path> photo);
    ~DemoRun();  // ends a status monitor still running
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;

    bool FreshMachine();
    bool StartServices();
    bool PlugPrinterIn();
    bool PrintPhoto();
    bool ReminderTurnedOff();
    bool OrderSupplies();
    bool CardOfPhotos();
    bool CameraOfPhotos();
    // Where the card's and the camera's photos are on the host.
    static std::filesystem::path CardPhotoFolder();
    static std::filesystem::path CameraPhotoFolder();
    // Ends the status monitor and stops the services (also when a step
    // failed); false when one did not end cleanly.
    bool StopAll();

private:
    // With the plan of the user of the photo wizard it starts.
    bool StartStatusMonitor(std::string_view wizardPlan);
    // Runs the machine tool with these words; false, after telling why, when it failed.
    bool Machine(const std::vector<std::string>& words, const std::string& what);
    // The user at the screen, waiting for the wizard the monitor starts.
    std::unique_ptr<UserThread> WizardUser() const;
    // Waits for the user of the wizard the monitor started to close it; true
    // when it made one new folder under My Pictures holding exactly `photos`.
    bool WizardCopied(UserThread& wizardUser, const std::vector<std::filesystem::path>& foldersBefore,
                      const std::map<std::string, std::vector<uint8_t>>& photos);
    bool StatusMonitorPicksUpTheQueue();
    bool StatusMonitorFollowedTheJob(std::u16string_view document);
    // Tells the status monitor's user's lines (and pictures) not told yet,
    // up to the first one that satisfies `until`; false, after telling that
    // it never came, when none does in time.
    bool TellStatusMonitor(const std::function<bool(const std::string&)>& until, const std::string& waitingFor);
    // Tells the lines of the status monitor's user's log not told yet.
    void TellStatusMonitorLines(const std::vector<std::string>& lines);
    // The end of the session: the monitor's exit code (-1 when it was not running).
    int EndStatusMonitor();
    static std::filesystem::path StatusMonitorLog();

    // Where the users' pictures go.
    static std::filesystem::path PicturesFolder();
    // Waits for what `watch` saw of the queue's job of `document`, then
    // tells it and the pages the printer received from `offset` on.
    bool TellPrinted(std::u16string_view document, JobWatch& watch, uint64_t offset);

    DemoStory& m_story;
    std::filesystem::path m_dataFolder;
    std::optional<std::filesystem::path> m_photo;
    BuildOutputs m_build;
    ServiceDaemon m_devices;
    ServiceDaemon m_spooler;
    StartedProgram m_statusMonitor;
    // What the user does at the photo wizard the monitor starts (the
    // routine's words), for this log-on.
    std::string m_wizardPlan;
    size_t m_statusMonitorLinesTold = 0;
};
