// The low-cartridge alert (template 134 of the program's own resources):
// how to order print packs, online or by phone, and a check box with which
// the user asks not to be reminded again. Clicking the box tells every
// attached printer of the model at once (SendReminderFlag); the printer
// keeps the choice and reports it in its device ID.
#pragma once

#include <string>
#include <vector>

#include "Common/Headers/BannerDialog.h"

class CLowCartridgeAlertDialog : public BannerDialog {
public:
    explicit CLowCartridgeAlertDialog(CWnd* parent = nullptr);

    // Before each run: copies of the phone entries, the chosen entry, the
    // order address and whether the printer has reminders off.
    void SetOrderData(const std::vector<std::u16string>& phoneList, int phoneSelection, const std::u16string& orderAddress,
                      bool reminderFlag);
    // The phone entry chosen when the alert closed.
    int GetPhoneSelection() const { return m_phoneSelection; }

    BOOL OnInitDialog() override;
    void OnCancel() override;
    // Opens the order address and closes the alert; nothing with an empty
    // address or one that is not a web address.
    void OnOrderOnline();
    // Turns the reminder flag over and sends it to the printers.
    void OnDontRemindMe();

    static constexpr UINT kTemplate = 134;
    static constexpr int kOrderOnlineButton = 1017;
    static constexpr int kReminderCheck = 1019;
    static constexpr int kReminderLabel = 1020;
    static constexpr int kPhoneText = 1021;
    static constexpr int kOnlineText = 1022;
    static constexpr int kHeading = 1023;
    static constexpr int kPhoneCombo = 1015;
    static constexpr int kOthersText = 1028;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int m_reminderFlag = FALSE;
    std::vector<std::u16string> m_phoneList;
    std::u16string m_orderAddress;
    int m_phoneSelection = 0;
    CFont m_boldHeading;
};
