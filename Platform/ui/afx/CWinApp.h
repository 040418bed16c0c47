// The framework's application object: one per program, the CWinThread of
// the main thread, with the program's resources and dialog colours.
#pragma once

#include <string>

#include "Platform/ui/afx/CWinThread.h"

class CWinApp : public CWinThread {
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    // The colours every dialog of the program answers WM_CTLCOLOR with.
    void SetDialogBkColor(COLORREF background = RGB(192, 192, 192), COLORREF text = RGB(0, 0, 0));
    // 3-D controls are the only look there is.
    BOOL Enable3dControls() { return TRUE; }
    // Without a main window the loop ends at once, as the framework's does.
    int Run() override;

    // The framework's help handler, that a program's ID_HELP command goes to:
    // the active window (else the main window) opens the help of its context
    // (WM_COMMANDHELP); one without a context opens the table of contents.
    void OnHelp();
    // Opens the program's help file (m_helpFilePath) for the main window:
    // `command` and `data` as HtmlHelpW takes them.
    virtual void HtmlHelp(DWORD_PTR data, UINT command);

    LPCWSTR m_pszAppName;
    HINSTANCE m_hInstance = nullptr;
    HBRUSH m_hDlgBkBrush = nullptr;
    COLORREF m_crDlgTextClr = CLR_INVALID;
    // The help file's full path; empty, no help opens.
    std::u16string m_helpFilePath;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module that dialog templates and bitmaps are looked up in: the
// application's own unless set otherwise.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);
// The module holding resource `name` of `type`: the resource module, as
// the program's resources are all in one place here.
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);

// Runs the application the way the framework's entry point does:
// InitInstance, then Run, or ExitInstance when InitInstance refuses.
int AfxWinMain(CWinApp& app);
