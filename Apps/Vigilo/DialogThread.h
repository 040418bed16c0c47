// The user-interface thread of one watched printer: it owns the printer's
// hidden status window and runs its message loop, polls included, until a
// WM_QUIT reaches its queue. The printer handle is the watcher's; the thread
// only reads it and never closes it.
#pragma once

#include <memory>
#include <semaphore>

#include "Apps/Vigilo/CPrintStatusDialog.h"
#include "Platform/ui/afx/AfxWin.h"

class DialogThread : public CWinThread {
public:
    DialogThread() = default;
    ~DialogThread() override;

    // Must be called before the thread runs its InitInstance.
    void SetPrinter(HANDLE printer) { m_printer = printer; }

    // The status window, made hidden from template 102.
    BOOL InitInstance() override;
    // Starts the tray icon and the poll, then the message loop.
    int Run() override;

    // Makes the thread for `printer` and starts it; it deletes itself when it
    // ends, so it is known by its id alone (a WM_QUIT posted to the id ends
    // it). `ended`, an event when given, is set once the thread has let go of
    // the printer handle, so that its owner knows when it may close it.
    // 0 when the thread could not start.
    static DWORD Start(HANDLE printer, HANDLE ended = nullptr);

    CPrintStatusDialog* Dialog() const { return m_dialog.get(); }

private:
    HANDLE m_printer = nullptr;
    HANDLE m_ended = nullptr;
    std::unique_ptr<CPrintStatusDialog> m_dialog;
    // Released once the thread's queue exists and its window is made.
    std::binary_semaphore m_ready{0};
};
