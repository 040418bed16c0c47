// The test print's progress window.
#include "Apps/QRNTPA/CTestPageProgressDialog.h"

#include "Common/Headers/ControlFonts.h"
#include "Common/Headers/StResourceString.h"

namespace {

constexpr UINT kTitleText = 800;
constexpr UINT kInitializingText = 804;

}  // namespace

CTestPageProgressDialog::CTestPageProgressDialog() : BannerDialog(kTemplate, nullptr, 1) {}

void CTestPageProgressDialog::DoDataExchange(CDataExchange* dx) {
    BannerDialog::DoDataExchange(dx);
    DDX_Text(dx, kText, m_text);
}

BOOL CTestPageProgressDialog::OnInitDialog() {
    MakeControlBold(*this, kText, m_bold);
    BannerDialog::OnInitDialog();
    SetWindowTextFromResource(this, kTitleText);
    SetText(StResourceString(kInitializingText));
    return TRUE;
}

void CTestPageProgressDialog::SetText(LPCWSTR text) {
    m_text = text;
    UpdateData(FALSE);
    // The thread prints and waits next without reading its messages: paint
    // the new text now, or it would not show before the wait is over.
    UpdateWindow();
}
