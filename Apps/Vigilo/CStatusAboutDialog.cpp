// The status monitor's about box.
#include "Apps/Vigilo/CStatusAboutDialog.h"

namespace {

constexpr UINT kCaptionString = 740;
constexpr UINT kCloseString = 741;
constexpr UINT kProductString = 742;
constexpr UINT kProgramString = 743;
constexpr UINT kNoticeString = 744;

}  // namespace

CStatusAboutDialog::CStatusAboutDialog(CWnd* parent) : BannerDialog(kTemplate, parent, 1) {}

BOOL CStatusAboutDialog::OnInitDialog() {
    BannerDialog::OnInitDialog();
    SetControlText(kProductText, kProductString);
    SetControlText(kProgramText, kProgramString);
    SetControlText(kNoticeText, kNoticeString);
    SetControlText(IDCANCEL, kCloseString);
    SetWindowTextFromResource(this, kCaptionString);
    return TRUE;
}
