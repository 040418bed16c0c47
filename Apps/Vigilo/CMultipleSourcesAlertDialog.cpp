// The multiple-sources alert.
#include "Apps/Vigilo/CMultipleSourcesAlertDialog.h"

#include "Apps/Vigilo/MonitorStrings.h"

CMultipleSourcesAlertDialog::CMultipleSourcesAlertDialog(CWnd* parent) : BannerDialog(kTemplate, parent, 1) {}

BOOL CMultipleSourcesAlertDialog::OnInitDialog() {
    BannerDialog::OnInitDialog();
    // The message and button texts are set after the base set-up has run.
    SetControlText(kMessageText, kSourcesMessageString);
    SetControlText(IDCANCEL, kCloseString);
    SetWindowTextFromResource(this, kSourcesCaptionString);
    return TRUE;
}

void CMultipleSourcesAlertDialog::OnCancel() {
    BannerDialog::OnCancel();
    DestroyWindow();
}

// The alert lives on the caller's stack, and DoModal returns only when it closes, so the calling
// thread waits here until then.
void ShowMultipleSourcesAlert() {
    CMultipleSourcesAlertDialog alert;
    alert.DoModal();
}
