// The status monitor's application object: one instance per user, marked by
// a named mutex; it starts the printer watcher and runs the main thread's
// message loop, without a main window. When that loop ends (a WM_QUIT to
// the main thread: the session ends), the watcher is ended and waited for.
#pragma once

#include <memory>

#include "Apps/Vigilo/StatusMonitorThread.h"
#include "Platform/ui/afx/AfxWin.h"

inline constexpr char16_t kSingleInstanceMutexName[] = u"VIGILO-088FA840-B10D-11D3-BC36-006067709674";

class CStatusMonitorApp : public CWinApp {
public:
    CStatusMonitorApp() : CWinApp(nullptr) {}
    ~CStatusMonitorApp() override;

    // FALSE when the program runs already (or the mark cannot be taken).
    BOOL InitInstance() override;
    // Starts the watcher, then the main thread's loop; its exit code.
    int Run() override;
    // Ends the watcher and its printers' windows.
    int ExitInstance() override;

    StatusMonitorThread* Watcher() const { return m_watcher.get(); }

private:
    void EndWatcher();

    HANDLE m_instanceMutex = nullptr;
    std::unique_ptr<StatusMonitorThread> m_watcher;
};
