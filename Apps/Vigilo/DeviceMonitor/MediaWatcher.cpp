// The media watcher's thread and the wizard's process.
#include "Apps/Vigilo/DeviceMonitor/MediaWatcher.h"

#include "Apps/Vigilo/DeviceMonitor/MediaWatchCycle.h"
#include "Platform/base/KernelObject.h"
#include "Platform/sync/Event.h"
#include "Platform/sync/Thread.h"
#include "Platform/sync/Wait.h"
#include "Platform/ui/WinUser.h"

namespace DeviceMonitor {

namespace {

// The last wizard started and whether it still runs.
class WizardProcess {
public:
    explicit WizardProcess(std::u16string path) : m_path(std::move(path)) {}
    ~WizardProcess() { Release(); }
    WizardProcess(const WizardProcess&) = delete;
    WizardProcess& operator=(const WizardProcess&) = delete;

    bool Launch(const std::u16string& argument) {
        Release();
        return MediaWatcher::LaunchPhotoTransfer(argument, m_path, m_process);
    }
    bool Running() {
        DWORD code = 0;
        if (m_process.hProcess && GetExitCodeProcess(m_process.hProcess, &code) && code == STILL_ACTIVE) return true;
        Release();
        return false;
    }

private:
    void Release() {
        if (m_process.hProcess) CloseHandle(m_process.hProcess);
        m_process = {};
    }

    std::u16string m_path;
    PROCESS_INFORMATION m_process{};
};

}  // namespace

MediaWatcher::MediaWatcher(std::vector<std::u16string> watchedIds, std::u16string wizardPath, AlertFunction alert) {
    Start(std::move(watchedIds), std::move(wizardPath), std::move(alert));
}

MediaWatcher::~MediaWatcher() {
    SetEvent(m_parameters.stop);
    // A modal box the worker shows (the multiple-sources alert) runs a loop
    // of its own, which the stop event does not reach: a WM_QUIT ends it, as
    // it ends every modal loop. Left in the queue, it ends an alert that
    // would open after it, at once.
    if (m_parameters.workerId) PostThreadMessageW(m_parameters.workerId, WM_QUIT, 0, 0);
    if (m_worker.joinable()) m_worker.join();
    CloseHandle(m_parameters.stop);
}

void MediaWatcher::Start(std::vector<std::u16string> watchedIds, std::u16string wizardPath, AlertFunction alert) {
    m_parameters.watchedIds = std::move(watchedIds);
    m_parameters.wizardPath = std::move(wizardPath);
    m_parameters.alert = std::move(alert);
    m_parameters.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_worker = std::thread(&MediaWatcher::WatchProc, &m_parameters);
    m_parameters.ready.acquire();
}

void MediaWatcher::WatchProc(Parameters* parameters) {
    MSG probe;
    PeekMessageW(&probe, nullptr, 0, 0, PM_NOREMOVE);
    parameters->workerId = GetCurrentThreadId();
    parameters->ready.release();
    WizardProcess wizard(parameters->wizardPath);
    MediaWatchCycle cycle(parameters->watchedIds,
                          {[&](const std::u16string& argument) { return wizard.Launch(argument); },
                           [&] { return wizard.Running(); },
                           [&] {
                               if (parameters->alert) parameters->alert();
                           }});
    // The sleep opens every cycle; the stop event cuts it short.
    while (WaitForSingleObject(parameters->stop, kMediaPollIntervalMs) == WAIT_TIMEOUT) cycle.Run();
}

bool MediaWatcher::LaunchPhotoTransfer(const std::u16string& argument, const std::u16string& wizardPath,
                                       PROCESS_INFORMATION& process) {
    std::u16string commandLine = u"\"" + wizardPath + u"\" \"" + argument + u"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    process = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                        nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    process.hThread = nullptr;
    return true;
}

}  // namespace DeviceMonitor
