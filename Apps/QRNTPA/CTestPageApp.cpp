// The test print program's start.
#include "Apps/QRNTPA/CTestPageApp.h"

#include "Apps/QRNTPA/CTestPageDialog.h"
#include "Common/Headers/LocalizedHelp.h"

CTestPageApp::CTestPageApp() { m_helpFilePath = LocalizedHelpFilePath(); }

BOOL CTestPageApp::OnCmdMsg(UINT id) {
    if (id != ID_HELP) return FALSE;
    OnHelp();
    return TRUE;
}

BOOL CTestPageApp::InitInstance() {
    // The window layer registers every control class at start and hosts no
    // controls of another kind, so common controls and a control container
    // need no set-up here.
    Enable3dControls();
    SetDialogBkColor(RGB(255, 255, 255), RGB(0, 0, 0));

    CTestPageDialog dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The dialogs are the whole program: no message loop follows.
    return FALSE;
}
