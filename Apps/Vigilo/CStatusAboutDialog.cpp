// The status monitor's about box.
#include "Apps/Vigilo/CStatusAboutDialog.h"

#include "Apps/Vigilo/MonitorStrings.h"

// The template number 128 goes to the banner base; the constructor only builds the object, and the
// window's texts are set when it opens.
CStatusAboutDialog::CStatusAboutDialog(CWnd* parent) : BannerDialog(kTemplate, parent, 1) {}

BOOL CStatusAboutDialog::OnInitDialog() {
    BannerDialog::OnInitDialog();
    // Each text control takes its language string; the version control keeps the template's text,
    // and Close labels the Cancel button, which Escape also presses.
    SetControlText(kProductText, kProductString);
    SetControlText(kProgramText, kProgramString);
    SetControlText(kNoticeText, kNoticeString);
    SetControlText(IDCANCEL, kCloseString);
    SetWindowTextFromResource(this, kAboutCaptionString);
    return TRUE;
}
