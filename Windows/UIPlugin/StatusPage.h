// The status and supplies page (dialog 602): the printer's unit code and the
// prints left on its print pack, as a text and as the ribbon gauge with its
// warning icons, refreshed every 5 seconds; the switch for the status
// monitor's window; the test page and help buttons; and the links to order
// supplies (with the printer's data in the address) and to the support site.
#pragma once

#include <string>

#include "Windows/UIPlugin/PropertyPage.h"

// Window properties of the links and of the page dialog that hosts them.
inline constexpr WCHAR kPropOriginalProc[] = u"OriginalProc";
inline constexpr WCHAR kPropOrignalFont[] = u"OrignalFont";
inline constexpr WCHAR kPropUnderlineFont[] = u"UnderlineFont";
inline constexpr WCHAR kPropHyperlink[] = u"Hyperlink";
inline constexpr WCHAR kPropWeblink[] = u"Weblink";

class StatusPage final : public PropertyPage {
public:
    static constexpr UINT kTemplateId = 602;

    // Controls of dialog 602.
    static constexpr int kUnitCodeText = 1019;
    static constexpr int kRemainingText = 650;
    static constexpr int kGauge = 103;
    static constexpr int kLowIcon = 104;
    static constexpr int kEmptyIcon = 105;
    static constexpr int kShowStatusCheck = 1014;
    static constexpr int kHelpButton = 1005;
    static constexpr int kTestPageButton = 1004;
    static constexpr int kSuppliesLink = 1023;
    static constexpr int kSupportLink = 1024;

    static constexpr UINT_PTR kRefreshTimer = 770;
    static constexpr UINT kRefreshPeriodMs = 5000;

    BOOL OnInitDialog() override;
    UINT GetTemplateId() const override { return kTemplateId; }
    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void RefreshStatus();
    void UpdateGauge(unsigned remaining, unsigned capacity);
    void LoadWarningIcons();
    void SetUpLinks();
    // Makes a static control a link to `address` (which must outlive it).
    static BOOL MakeHyperlink(HWND dialog, int controlId, const WCHAR* address);
    static void CALLBACK TimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

    BOOL OnShowStatus();
    BOOL OnHelp();
    BOOL OnTestPrint();

    const WCHAR* GetOrderAddress() const { return m_orderAddress; }
    const WCHAR* GetSupportAddress() const { return m_supportAddress; }

private:
    void OnWindowGone() override;

    WCHAR m_orderAddress[260] = {};
    WCHAR m_supportAddress[260] = {};
};
