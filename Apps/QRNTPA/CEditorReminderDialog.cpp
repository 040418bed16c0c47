// The editor reminder.
#include "Apps/QRNTPA/CEditorReminderDialog.h"

#include "Common/Headers/ControlFonts.h"

namespace {

// String numbers in the language pack: the window title and the reminder text.
constexpr UINT kTitleText = 805;
constexpr UINT kReminderText = 799;

}  // namespace

CEditorReminderDialog::CEditorReminderDialog() : BannerDialog(kTemplate, nullptr, 1) {}

BOOL CEditorReminderDialog::OnInitDialog() {
    // The bold font is held in m_bold, which lives as long as the dialog and so as long as the
    // control uses it.
    MakeControlBold(*this, kText, m_bold);
    BannerDialog::OnInitDialog();
    SetWindowTextFromResource(this, kTitleText);
    SetControlText(kText, kReminderText);
    return TRUE;
}
