// The main job's steps on one machine, in the order a new user meets them:
// setup on a fresh machine, the services, the printer plugged in (its
// device installer, co-installer and test print), a photo printed with the
// document's preferences chosen in the driver's pages, and the supplies
// order dialog; then everything stops. Every program runs as a process of
// its own with a simulated user, who takes pictures of the windows it meets.
// Each step answers false after telling why it failed.
#pragma once

#include <filesystem>
#include <optional>

#include "Machine/tool/Deliverables.h"
#include "Machine/tool/DemoStory.h"
#include "Machine/tool/ServiceDaemon.h"

class DemoRun {
public:
    DemoRun(DemoStory& story, std::filesystem::path dataFolder, std::optional<std::filesystem::path> photo);

    bool FreshMachine();
    bool StartServices();
    bool PlugPrinterIn();
    bool PrintPhoto();
    bool OrderSupplies();
    // Stops the services (also when a step failed); false when one did not stop cleanly.
    bool StopAll();

private:
    // Where the users' pictures go, as the environment setting programs get.
    std::string PicturesSetting() const;
    // Waits for what `watch` saw of the queue's job of `document`, then
    // tells it and the pages the printer received from `offset` on.
    bool TellPrinted(std::u16string_view document, class JobWatch& watch, uint64_t offset);

    DemoStory& m_story;
    std::filesystem::path m_dataFolder;
    std::optional<std::filesystem::path> m_photo;
    BuildOutputs m_build;
    ServiceDaemon m_devices;
    ServiceDaemon m_spooler;
};
