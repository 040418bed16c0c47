// The low-cartridge alert.
#include "Apps/Vigilo/CLowCartridgeAlertDialog.h"

#include "Common/Headers/ControlFonts.h"
#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Apps/Vigilo/MonitorStrings.h"
#include "Apps/Vigilo/OrderAddress.h"
#include "Apps/Vigilo/ReminderFlagSender.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/ui/ComboBox.h"

CLowCartridgeAlertDialog::CLowCartridgeAlertDialog(CWnd* parent) : BannerDialog(kTemplate, parent, 0) {}

// Stores copies of everything. The flag becomes an int because DDX_Check exchanges an int.
void CLowCartridgeAlertDialog::SetOrderData(const std::vector<std::u16string>& phoneList, int phoneSelection,
                                            const std::u16string& orderAddress, bool reminderFlag) {
    m_phoneList = phoneList;
    m_phoneSelection = phoneSelection;
    m_orderAddress = orderAddress;
    m_reminderFlag = reminderFlag ? TRUE : FALSE;
}

void CLowCartridgeAlertDialog::DoDataExchange(CDataExchange* dx) {
    BannerDialog::DoDataExchange(dx);
    // UpdateData(FALSE) copies m_reminderFlag into the check box through this exchange.
    DDX_Check(dx, kReminderCheck, m_reminderFlag);
}

BOOL CLowCartridgeAlertDialog::OnInitDialog() {
    MakeControlBold(*this, kHeading, m_boldHeading);
    // Without the combo box the entries are skipped; the saved index then selects one of them.
    if (HWND combo = ::GetDlgItem(m_hWnd, kPhoneCombo)) {
        for (const auto& entry : m_phoneList) ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(m_phoneSelection), 0);
    }
    BannerDialog::OnInitDialog();
    SetControlText(kHeading, kSoldOnlyString);
    SetControlText(kOnlineText, kOnlineString);
    SetControlText(kOrderOnlineButton, kOrderOnlineString);
    SetControlText(kPhoneText, kPhoneString);
    SetControlText(kReminderLabel, kReminderString);
    SetControlText(IDCANCEL, kCloseString);
    SetControlText(kOthersText, kOthersString);
    SetWindowTextFromResource(this, kAlertCaptionString);
    return TRUE;
}

// Only clicks on the order button and the check box are handled here; Close and everything else go
// to the base.
BOOL CLowCartridgeAlertDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == kOrderOnlineButton) {
            OnOrderOnline();
            return TRUE;
        }
        if (LOWORD(wParam) == kReminderCheck) {
            OnDontRemindMe();
            return TRUE;
        }
    }
    return BannerDialog::OnCommand(wParam, lParam);
}

void CLowCartridgeAlertDialog::OnOrderOnline() {
    // An address that MayOpenOrderAddress refuses leaves the alert open and launches nothing.
    if (!MayOpenOrderAddress(m_orderAddress)) return;
    ShellExecuteW(nullptr, u"open", m_orderAddress.c_str(), nullptr, nullptr, SW_SHOWMINIMIZED);
    // Closing through OnCancel saves the phone selection the same way Close does.
    OnCancel();
}

void CLowCartridgeAlertDialog::OnCancel() {
    // The selection is read while the combo box still exists; when nothing is chosen, CB_ERR is
    // stored.
    if (HWND combo = ::GetDlgItem(m_hWnd, kPhoneCombo))
        m_phoneSelection = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    BannerDialog::OnCancel();
}

void CLowCartridgeAlertDialog::OnDontRemindMe() {
    // The flag decides, not the box: it turns over, UpdateData(FALSE) sets the box to match, and
    // then the new value is sent.
    m_reminderFlag = !m_reminderFlag;
    UpdateData(FALSE);
    SendReminderFlag(m_reminderFlag != FALSE);
}
