// The status monitor's printer watcher: it finds the local printers of a
// configured model, gives each its DialogThread, follows printer additions
// and deletions through the spooler's change notifications (a newly added
// printer of the model also gets the test print program), and runs the
// media watcher, until a WM_QUIT reaches its queue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Apps/Vigilo/DeviceMonitor/MediaWatcher.h"
#include "Apps/Vigilo/PrinterChangeReport.h"
#include "Apps/Vigilo/WatchedPrinters.h"
#include "Platform/ui/afx/AfxWin.h"

// The hardware ids the media watcher looks behind: the printer, and a USB hub
// that is treated like it.
inline const std::vector<std::u16string> kWatchedHardwareIds = {u"USB\\Vid_7A51&Pid_6C02", u"USB\\Vid_058F&Pid_9254"};

class StatusMonitorThread : public CWinThread {
public:
    // One wait serves the print server's notification, the printers' and
    // the ends of let-go threads: at most 63 handles with the message queue.
    static constexpr size_t kMaxWaitHandles = 63;
    // A printer added before its device ID resolves (its language monitor
    // comes just after the queue) is looked at again this often, this long.
    // While the print server cannot be watched (the spooler is away), the
    // watch is tried again as often.
    static constexpr DWORD kRecheckMs = 1000;
    static constexpr uint64_t kRecheckForMs = 10'000;
    // After a wait that failed for no handle's fault, the watcher pauses this
    // long (still answering its messages) before it waits again.
    static constexpr DWORD kFailedWaitPauseMs = 1000;

    StatusMonitorThread() = default;
    ~StatusMonitorThread() override;

    BOOL InitInstance() override { return TRUE; }
    // The whole watcher; 0.
    int Run() override;

    // Whether the printer's DEVICE_ID resolves to a configured model.
    static bool IsOwnPrinter(const std::u16string& name);
    // Starts "<program folder>QRNTPA.exe" with the printer's name as its one argument.
    static void LaunchTestPrint(const std::u16string& name);
    // The folder of the program's executable, with its closing backslash.
    static std::u16string ProgramFolder();

protected:
    // The watcher's wait: MsgWaitForMultipleObjects waking for posted and
    // sent messages too, so that a posted WM_QUIT ends the watcher.
    virtual DWORD WaitForChanges(DWORD count, const HANDLE* handles, DWORD milliseconds);

private:
    struct Recheck {
        std::u16string name;
        uint64_t untilMs;
        bool testPrint = true;  // a printer that is new to the user, not one watched before
    };

    void Watch();
    // Opens the print server and watches it; false when the spooler cannot be reached or watched.
    bool WatchServer();
    // The print server watched again after its watch was lost (the spooler
    // went and came back): the printers whose handles died with the old
    // connection get new ones, with new windows, and the queues added
    // meanwhile are taken up.
    void RewatchServer();
    // Names of the local printers; none when the spooler cannot list them.
    static std::vector<std::u16string> LocalPrinters();
    // Takes what a notification reports; false when it could not be read.
    bool TakeChanges(HANDLE change);
    void OnChanges(const PrinterChangeReport& report);
    // Every printer compared with the spooler's list, for information that lost some of it.
    void Reconcile();
    // A printer that appeared while the watcher runs.
    void OnAdded(const std::u16string& name);
    void RecheckAdded(const std::u16string* name);
    // Drops the handles that fail a wait, or pauses; true when WM_QUIT came meanwhile.
    bool OnWaitFailed(const std::vector<HANDLE>& handles, const std::vector<WatchedPrinters::WaitTarget>& targets);
    // Leaves the loop on WM_QUIT; true then.
    bool TakeMessages();
    void CloseServer();

    WatchedPrinters m_printers{kMaxWaitHandles - 1};
    std::vector<Recheck> m_rechecks;
    HANDLE m_server = nullptr;
    HANDLE m_serverChange = nullptr;
};
