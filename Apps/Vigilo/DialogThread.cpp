// A watched printer's user-interface thread.
#include "Apps/Vigilo/DialogThread.h"

#include "Platform/sync/Event.h"

DialogThread::~DialogThread() {
    // The dialog's own destructor removed the tray icon; the printer handle
    // is no longer read from here on.
    m_dialog.reset();
    if (m_ended) SetEvent(m_ended);
}

BOOL DialogThread::InitInstance() {
    m_dialog = std::make_unique<CPrintStatusDialog>(m_printer, nullptr);
    m_dialog->Create(CPrintStatusDialog::kTemplate, nullptr);
    m_dialog->ShowWindow(SW_HIDE);
    m_ready.release();
    return TRUE;
}

int DialogThread::Run() {
    m_dialog->StartMonitoring();
    const int code = CWinThread::Run();
    // The window belongs to this thread, so it goes here, before the thread ends.
    m_dialog.reset();
    return code;
}

DWORD DialogThread::Start(HANDLE printer, HANDLE ended) {
    auto thread = std::make_unique<DialogThread>();
    thread->m_bAutoDelete = TRUE;
    thread->SetPrinter(printer);
    thread->m_ended = ended;
    if (!thread->CreateThread()) return 0;
    const DWORD id = thread->m_nThreadID;
    // Returns once the thread's queue exists, so that a WM_QUIT posted to the
    // id at once is not lost; the thread lives until such a message comes.
    DialogThread* running = thread.release();  // owned by the running thread from here on
    running->m_ready.acquire();
    return id;
}
