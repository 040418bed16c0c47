// The media watcher: a worker thread that every two seconds looks for a
// memory card or camera attached behind the printer and starts the photo
// transfer wizard for it (MediaWatchCycle). It runs from construction to
// destruction.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/shell/Process.h"

namespace DeviceMonitor {

constexpr DWORD kMediaPollIntervalMs = 2000;

class MediaWatcher {
public:
    // Shows the multiple-sources alert; the status monitor gives its dialog.
    using AlertFunction = std::function<void()>;

    MediaWatcher(std::vector<std::u16string> watchedIds, std::u16string wizardPath, AlertFunction alert);
    // Ends the worker and waits for it: in its sleep at once, in a pass once
    // the pass is over, and in the alert at once (the alert is closed).
    virtual ~MediaWatcher();
    MediaWatcher(const MediaWatcher&) = delete;
    MediaWatcher& operator=(const MediaWatcher&) = delete;

    // Starts "<wizard path>" "<argument>" without a shell; on success the
    // process handle is kept in `process` and its thread handle released.
    static bool LaunchPhotoTransfer(const std::u16string& argument, const std::u16string& wizardPath,
                                    PROCESS_INFORMATION& process);

private:
    struct Parameters {
        std::vector<std::u16string> watchedIds;
        std::u16string wizardPath;
        AlertFunction alert;
        HANDLE stop = nullptr;  // set when the worker is to end
        // The worker's id, known once `ready` is released: its message queue
        // exists then, so that a WM_QUIT posted to it is never lost.
        DWORD workerId = 0;
        std::binary_semaphore ready{0};
    };

    void Start(std::vector<std::u16string> watchedIds, std::u16string wizardPath, AlertFunction alert);
    static void WatchProc(Parameters* parameters);

    Parameters m_parameters;
    std::thread m_worker;
};

}  // namespace DeviceMonitor
