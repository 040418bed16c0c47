// The media watcher's cycle.
#include "Apps/Vigilo/DeviceMonitor/MediaWatchCycle.h"

#include "Apps/Vigilo/DeviceMonitor/MediaPass.h"

namespace DeviceMonitor {

MediaWatchCycle::MediaWatchCycle(std::vector<std::u16string> watchedIds, Actions actions)
    : m_watchedIds(std::move(watchedIds)), m_actions(std::move(actions)) {}

void MediaWatchCycle::Run() {
    // While a started wizard runs, no pass is made; the first Run that finds it ended only clears
    // the flag, and the pass comes on the Run after.
    if (m_wizardStarted) {
        m_wizardStarted = m_actions.wizardRunning();
        return;
    }
    // A failed pass leaves the previous sources and probes as they were.
    try {
        Pass();
    } catch (...) {
    }
}

void MediaWatchCycle::Pass() {
    ProbeAnswers probes;
    // Probes go to a fresh object and replace `m_probes` only after the pass succeeds.
    std::vector<DeviceInterface> current = FindPictureSources(m_watchedIds, m_probes, probes);
    std::vector<DeviceInterface> added;
    GetNewInterfaces(m_previous, current, added);
    // The look is stored before reacting, so a source whose wizard fails to start is not new on
    // the next pass.
    m_previous = std::move(current);
    m_probes = std::move(probes);
    if (added.size() == 1) {
        const DeviceInterface& source = added.front();
        const std::u16string letter = source.GetDriveLetter();
        // A drive letter is preferred; a camera has none and gets its device path.
        m_wizardStarted = m_actions.launchWizard(letter.empty() ? source.GetDevicePath() : letter);
    } else if (added.size() > 1) {
        m_actions.showAlert();
    }
}

}  // namespace DeviceMonitor
