// The framework's thread.
#include "Platform/ui/afx/CWinThread.h"

#include "Platform/base/KernelObject.h"
#include "Platform/sync/Thread.h"
#include "Platform/ui/afx/AfxTempMaps.h"
#include "Platform/ui/afx/CWinApp.h"

namespace {

// Set only by ThreadEntry, so on the main thread it stays null and AfxGetThread falls back to the
// application object.
thread_local CWinThread* t_current = nullptr;

}  // namespace

CWinThread* AfxGetThread() {
    if (t_current) return t_current;
    // The application object is the thread it was made on.
    CWinApp* app = AfxGetApp();
    return app && app->m_nThreadID == GetCurrentThreadId() ? app : nullptr;
}

CWinThread::CWinThread() = default;

CWinThread::~CWinThread() {
    if (m_hThread) CloseHandle(m_hThread);
    if (t_current == this) t_current = nullptr;
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize) {
    m_hThread = ::CreateThread(nullptr, stackSize, &ThreadEntry, this, flags, &m_nThreadID);
    return m_hThread != nullptr;
}

DWORD WINAPI CWinThread::ThreadEntry(LPVOID self) {
    auto* thread = static_cast<CWinThread*>(self);
    t_current = thread;
    // The thread's queue exists before anything can be posted to it by id.
    MSG probe;
    ::PeekMessageW(&probe, nullptr, 0, 0, PM_NOREMOVE);
    // ExitInstance runs here only when InitInstance fails. Otherwise Run calls it itself once
    // WM_QUIT arrives.
    const int code = thread->InitInstance() ? thread->Run() : thread->ExitInstance();
    AfxDeleteTempMaps();
    t_current = nullptr;
    // The unique_ptr deletes the object at the end of this statement. The exit code was already
    // read, so nothing touches the object afterwards.
    if (thread->m_bAutoDelete) std::unique_ptr<CWinThread> owned(thread);
    return static_cast<DWORD>(code);
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
    LONG idleCount = 0;
    for (;;) {
        // Idle work runs while the queue is empty, with a count that rises each call and goes back
        // to 0 after each message. It stops once OnIdle returns FALSE, and GetMessage then blocks.
        while (!::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE))
            if (!OnIdle(idleCount++)) break;
        // GetMessage returns 0 for WM_QUIT, whose wParam ExitInstance then reads from m_msgCur.
        if (!::GetMessageW(&m_msgCur, nullptr, 0, 0)) return ExitInstance();
        if (!PreTranslateMessage(&m_msgCur)) {
            ::TranslateMessage(&m_msgCur);
            ::DispatchMessageW(&m_msgCur);
        }
        idleCount = 0;
    }
}

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
    // Walks from the target window up through its parents. The first attached CWnd that returns
    // TRUE consumes the message, so it is neither translated nor dispatched.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h))
        if (CWnd* wnd = CWnd::FromHandlePermanent(h); wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    return FALSE;
}

BOOL CWinThread::OnCmdMsg(UINT) { return FALSE; }

BOOL CWinThread::OnIdle(LONG) {
    AfxDeleteTempMaps();
    return FALSE;
}
