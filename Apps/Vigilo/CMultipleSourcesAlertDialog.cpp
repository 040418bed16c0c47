// The multiple-sources alert.
#include "Apps/Vigilo/CMultipleSourcesAlertDialog.h"

namespace {

constexpr UINT kCloseString = 741;
constexpr UINT kCaptionString = 750;
constexpr UINT kMessageString = 751;

}  // namespace

CMultipleSourcesAlertDialog::CMultipleSourcesAlertDialog(CWnd* parent) : BannerDialog(kTemplate, parent, 1) {}

BOOL CMultipleSourcesAlertDialog::OnInitDialog() {
    BannerDialog::OnInitDialog();
    SetControlText(kMessageText, kMessageString);
    SetControlText(IDCANCEL, kCloseString);
    SetWindowTextFromResource(this, kCaptionString);
    return TRUE;
}

void CMultipleSourcesAlertDialog::OnCancel() {
    BannerDialog::OnCancel();
    DestroyWindow();
}

void ShowMultipleSourcesAlert() {
    CMultipleSourcesAlertDialog alert;
    alert.DoModal();
}
