// The test print program's start.
#include "Apps/QRNTPA/CTestPageApp.h"

#include "Apps/QRNTPA/CTestPageDialog.h"

BOOL CTestPageApp::InitInstance() {
    // FIXME: the window layer has neither InitCommonControls nor
    // AfxEnableControlContainer yet; both have nothing to set up here, as
    // every control class is always registered and no program hosts controls
    // of another kind. Nor has it the framework's Help command handler that
    // the program routes ID_HELP to; the dialog's context help works.
    Enable3dControls();
    SetDialogBkColor(RGB(255, 255, 255), RGB(0, 0, 0));

    CTestPageDialog dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The dialogs are the whole program: no message loop follows.
    return FALSE;
}
