// The status monitor's application object.
#include "Apps/Vigilo/CStatusMonitorApp.h"

#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/sync/Mutex.h"
#include "Platform/sync/Wait.h"

CStatusMonitorApp::~CStatusMonitorApp() {
    EndWatcher();
    if (m_instanceMutex) CloseHandle(m_instanceMutex);
}

BOOL CStatusMonitorApp::InitInstance() {
    // The handle stays open while the program runs: it is what a second
    // start finds.
    m_instanceMutex = CreateMutexW(nullptr, FALSE, kSingleInstanceMutexName);
    const DWORD error = GetLastError();
    if (!m_instanceMutex || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) return FALSE;
    Enable3dControls();
    SetDialogBkColor(RGB(255, 255, 255), RGB(0, 0, 0));
    return TRUE;
}

int CStatusMonitorApp::Run() {
    // The app keeps the watcher (it is not auto-deleting) so that it can wait
    // for its end.
    auto watcher = std::make_unique<StatusMonitorThread>();
    if (watcher->CreateThread()) m_watcher = std::move(watcher);
    // The thread's own loop: the application's would end at once for want of a main window.
    return CWinThread::Run();
}

int CStatusMonitorApp::ExitInstance() {
    EndWatcher();
    return CWinApp::ExitInstance();
}

void CStatusMonitorApp::EndWatcher() {
    if (!m_watcher) return;
    m_watcher->PostThreadMessage(WM_QUIT, 0, 0);
    WaitForSingleObject(m_watcher->m_hThread, INFINITE);
    m_watcher.reset();
}
