// The framework's application object.
#include "Platform/ui/afx/CWinApp.h"

#include <atomic>

#include "Platform/shell/HtmlHelp.h"
#include "Platform/sync/Thread.h"

namespace {

// Set by the newest CWinApp constructed, and cleared by its destructor only while it still points
// to that object.
std::atomic<CWinApp*> g_app{nullptr};
std::atomic<HINSTANCE> g_resources{nullptr};

}  // namespace

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName) {
    g_app.store(this);
    // Records the constructing thread, so AfxGetThread treats the application object as that
    // thread's CWinThread.
    m_nThreadID = GetCurrentThreadId();
}

CWinApp::~CWinApp() {
    if (m_hDlgBkBrush) ::DeleteObject(m_hDlgBkBrush);
    CWinApp* self = this;
    // compare_exchange clears the global only if it still holds this object, so destroying an
    // older CWinApp leaves a newer one registered.
    g_app.compare_exchange_strong(self, nullptr);
}

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text) {
    if (m_hDlgBkBrush) ::DeleteObject(m_hDlgBkBrush);
    m_hDlgBkBrush = ::CreateSolidBrush(background);
    m_crDlgTextClr = text;
}

int CWinApp::Run() {
    // Posting WM_QUIT first makes the loop end at its first GetMessage, with exit code 0.
    if (!m_pMainWnd) ::PostQuitMessage(0);
    return CWinThread::Run();
}

void CWinApp::OnHelp() {
    CWnd* wnd = CWnd::FromHandlePermanent(::GetActiveWindow());
    if (!wnd) wnd = AfxGetMainWnd();
    // A nonzero WM_COMMANDHELP answer means context help opened. Otherwise, or with no window at
    // all, the table of contents opens.
    if (wnd && wnd->SendMessage(WM_COMMANDHELP, 0, 0)) return;
    HtmlHelp(0, HH_DISPLAY_TOC);
}

void CWinApp::HtmlHelp(DWORD_PTR data, UINT command) {
    if (m_helpFilePath.empty()) return;
    CWnd* main = AfxGetMainWnd();
    ::HtmlHelpW(main ? main->m_hWnd : nullptr, m_helpFilePath.c_str(), command, data);
}

CWinApp* AfxGetApp() { return g_app.load(); }

CWnd* AfxGetMainWnd() {
    if (CWinThread* thread = AfxGetThread(); thread && thread->m_pMainWnd) return thread->m_pMainWnd;
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_hInstance : nullptr;
}

HINSTANCE AfxGetResourceHandle() {
    HINSTANCE set = g_resources.load();
    return set ? set : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE instance) { g_resources.store(instance); }

HINSTANCE AfxFindResourceHandle(LPCWSTR, LPCWSTR) { return AfxGetResourceHandle(); }

int AfxWinMain(CWinApp& app) {
    const int code = app.InitInstance() ? app.Run() : app.ExitInstance();
    AfxDeleteTempMaps();
    return code;
}
