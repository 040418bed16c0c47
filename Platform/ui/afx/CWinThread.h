// The framework's thread: InitInstance, then a message loop (Run) until
// WM_QUIT, then ExitInstance, on a thread of its own (CreateThread) or, for
// the application object, on the main thread.
#pragma once

#include <memory>

#include "Platform/ui/WinUser.h"
#include "Platform/ui/afx/CWnd.h"

class CWinThread {
public:
    CWinThread();
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts the thread; FALSE when it could not start.
    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0);
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

    virtual BOOL InitInstance();
    // The message loop: answers ExitInstance's result once WM_QUIT arrives.
    virtual int Run();
    // The exit code of the WM_QUIT that ended the loop.
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnIdle(LONG count);
    // The thread's command handlers (its message map): TRUE when `id` was handled.
    virtual BOOL OnCmdMsg(UINT id);

    CWnd* m_pMainWnd = nullptr;
    DWORD m_nThreadID = 0;
    HANDLE m_hThread = nullptr;
    // A thread started with AfxBeginThread deletes itself when it ends.
    BOOL m_bAutoDelete = FALSE;

protected:
    MSG m_msgCur{};

private:
    static DWORD WINAPI ThreadEntry(LPVOID self);
};

// The CWinThread of the calling thread (the application's on the main thread), or null.
CWinThread* AfxGetThread();

// Makes a T, starts it on a thread of its own and lets it delete itself when
// it ends; null when the thread could not start.
template <class T>
T* AfxBeginThread() {
    auto thread = std::make_unique<T>();
    thread->m_bAutoDelete = TRUE;
    if (!thread->CreateThread()) return nullptr;
    return thread.release();  // owned by the running thread from here on
}
