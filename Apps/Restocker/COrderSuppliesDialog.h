// The "Order Supplies" dialog (template 133 of the program's own resources):
// how many prints are left on the print pack, as a text, a nine-step gauge
// and warning icons; the ordering phone numbers by country, whose choice is
// remembered; and a button that opens the web order address. The supplies
// ordering program and the status monitor both show it, each with its own
// values and order address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Headers/BannerDialog.h"

class COrderSuppliesDialog : public BannerDialog {
public:
    explicit COrderSuppliesDialog(CWnd* parent = nullptr);
    ~COrderSuppliesDialog() override;

    // Copies of what the dialog shows, set before it runs; the entries
    // replace any earlier ones, in the given order.
    void SetSupplies(const std::vector<std::u16string>& phoneEntries, uint16_t remaining, uint16_t capacity,
                     std::u16string_view orderAddress);

    BOOL OnInitDialog() override;
    // Opens the order address in the browser and closes the dialog; nothing
    // with an empty address. Only a web address on the configured supplies
    // host is handed to the browser.
    void OnOrderOnline();
    // Stores the phone list's selection as the user picks it.
    void OnSelEndOkPhone();
    // Stores the selection (-1 for none), then ends the dialog as cancelled.
    void OnCancel() override;
    // The gauge picture and warning icons for the pack; nothing without a
    // known capacity.
    void UpdateGauge();
    int GetSavedSelection() const;

    static constexpr UINT kTemplate = 133;
    static constexpr int kOrderOnlineButton = 1014;
    static constexpr int kPhoneCombo = 1015;
    static constexpr int kRemainingText = 1005;
    static constexpr int kGauge = 1033;
    static constexpr int kLowIcon = 104;
    static constexpr int kEmptyIcon = 105;
    static constexpr int kSoldOnlyHeading = 1026;
    static constexpr int kOnlineHeading = 1030;
    static constexpr int kOnlineText = 1022;
    static constexpr int kPhoneHeading = 1029;
    static constexpr int kPhoneText = 1027;
    static constexpr int kOthersText = 1028;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void MakeFonts();
    void StoreSelection();

    uint16_t m_capacity = 0;
    uint16_t m_remaining = 0;
    CString m_remainingText;
    std::vector<std::u16string> m_phoneEntries;
    std::u16string m_orderAddress;
    CFont m_boldFont;
    CFont m_boldUnderlineFont;
    CBitmap m_gauge;  // the picture control 1033 shows
};

// Whether the order dialog may hand an address to the browser: a web
// address the shell opens, on the configured supplies host.
bool MayOpenOrderAddress(std::u16string_view address);
