// What the media watcher's worker does after each sleep: while a wizard it
// started runs, only look whether it has ended; otherwise look at the picture
// sources and react to the new ones: one starts the wizard for it, several
// raise the multiple-sources alert.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Apps/Vigilo/DeviceMonitor/DeviceInterface.h"

namespace DeviceMonitor {

class MediaWatchCycle {
public:
    struct Actions {
        // Starts the wizard with a drive letter or device path; true when it started.
        std::function<bool(const std::u16string& argument)> launchWizard;
        // Whether the wizard started last is still running.
        std::function<bool()> wizardRunning;
        // Shows the multiple-sources alert until the user closes it.
        std::function<void()> showAlert;
    };

    MediaWatchCycle(std::vector<std::u16string> watchedIds, Actions actions);

    void Run();
    bool WizardStarted() const { return m_wizardStarted; }

private:
    void Pass();

    std::vector<std::u16string> m_watchedIds;
    Actions m_actions;
    std::vector<DeviceInterface> m_previous;
    ProbeAnswers m_probes;
    bool m_wizardStarted = false;
};

}  // namespace DeviceMonitor
