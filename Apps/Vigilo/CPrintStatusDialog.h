// The status window of one printer of the model (template 102 of the
// program's own resources), made modeless and hidden by its DialogThread.
// It owns the printer's tray icon, the about box, the low-cartridge alert
// and the order dialog, keeps the printer's ribbon counts and settings, and
// polls the printer every 2 seconds (CPrintStatusDialogPoll.cpp). It shows
// itself when something happens (a new job, an error text, a ribbon alert)
// or when the user asks for it from the tray menu.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Apps/Vigilo/CLowCartridgeAlertDialog.h"
#include "Apps/Vigilo/CStatusAboutDialog.h"
#include "Apps/Vigilo/CTrayIcon.h"
#include "Apps/Vigilo/StatusRules.h"
#include "Common/Headers/BannerDialog.h"
#include "Common/Headers/PrinterData.h"

// The tray icon's callback message. Not WM_USER: a dialog answers WM_USER
// as DM_GETDEFID, the dialog manager's question for the default button.
constexpr UINT WM_TRAYICON_NOTIFY = WM_APP + 1;

// The tray menu's commands.
constexpr UINT kShowStatusCommand = 752;
constexpr UINT kHideIconCommand = 753;
constexpr UINT kAboutCommand = 754;
constexpr UINT ID_APP_ABOUT = 0xE140;

class CPrintStatusDialog : public BannerDialog {
public:
    CPrintStatusDialog(HANDLE printer, CWnd* parent = nullptr);
    ~CPrintStatusDialog() override;

    // The tray icon and the 2-second poll; called once after the window exists.
    void StartMonitoring();

    // The poll and its parts (CPrintStatusDialogPoll.cpp).
    void PollPrinter();
    void ComputeRibbonState();
    CString GetJobStatusText(DWORD status);
    CString CheckSpoolerStatus(const CString& text);

    // The supplies order address for this printer's pack.
    void BuildOrderUrl(std::u16string& address) const;
    void UpdateRibbonGauge();
    void RefreshPrinterName();
    void LoadMonitorSettings();
    void SaveMonitorSettings();

    // Commands.
    void OnShowStatus();
    void OnHideIcon();
    void OnAbout();
    void OnOrderSupplies();
    void OnOrderSuppliesOnline();
    void OnCancelPrinting();
    void OnPhoneSelEndOk();
    void OnCancel() override;
    LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam);

    BOOL OnInitDialog() override;

    static constexpr UINT kTemplate = 102;
    static constexpr UINT_PTR kStatusTimerId = 1;
    static constexpr UINT kStatusTimerPeriodMs = 2000;
    static constexpr UINT kTrayIconId = 101;

    // Controls.
    static constexpr int kProgress = 1000;
    static constexpr int kPercentText = 1001;
    static constexpr int kStatusText = 1002;
    static constexpr int kPageCopyText = 1003;
    static constexpr int kDocumentText = 1004;
    static constexpr int kRemainingText = 1005;
    static constexpr int kCancelPrintingButton = 1006;
    static constexpr int kOrderSuppliesButton = 1007;
    static constexpr int kOrderOnlineButton = 1014;
    static constexpr int kPhoneCombo = 1015;
    static constexpr int kRibbonWarningText = 1016;
    static constexpr int kOnlineText = 1022;
    static constexpr int kPackAdviceText = 1024;
    static constexpr int kSupplyRule = 1025;
    static constexpr int kSoldOnlyText = 1026;
    static constexpr int kPhoneText = 1027;
    static constexpr int kOthersText = 1028;
    static constexpr int kGauge = 1031;
    static constexpr int kLowIcon = 104;
    static constexpr int kEmptyIcon = 105;

    // What the poll and the window hold, for the window's own use and tests.
    int RibbonStateValue() const { return m_ribbonState; }
    bool IsPinned() const { return m_pinned; }
    bool ShowsStatus() const { return m_showStatus; }
    bool ReminderFlag() const { return m_reminderFlag; }
    uint16_t Capacity() const { return m_capacity; }
    uint16_t Remaining() const { return m_remaining; }
    const CTrayIcon& TrayIcon() const { return m_trayIcon; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    HCURSOR OnQueryDragIcon() override;
    void OnTimer(UINT_PTR id) override;

private:
    // A setting the poll writes back on every round. After a write that
    // failed (a user without the right to change the printer), a stored
    // value is taken again only when someone else changed it, so the stale
    // value neither counts as the previous ribbon state nor undoes the
    // user's choice to hide the icon.
    struct StoredSetting {
        std::optional<int> lastRead;
        bool writeFailed = false;
        bool Take(std::optional<int> stored);
    };

    void LoadPhoneList();
    void LoadGaugeBitmaps();
    void FitToControl(int controlId, int margin);
    void ShowSupplyControls(bool show);
    // Runs the low-cartridge alert once at a time; `printTime` marks the
    // alert of the current printing.
    void RunAlert(bool printTime);
    void ShowFirstJob();
    void ShowNoJob();
    void SelectPhone(int index);
    int ComboSelection() const;

    CProgressCtrl m_progress;
    CString m_percentText;
    CString m_remainingText;
    CString m_statusText;
    CString m_pageCopyText;
    CString m_documentText;
    CString m_ribbonWarningText;
    int m_phoneSelection = -1;
    HICON m_normalIcon = nullptr;
    HICON m_lowIcon = nullptr;
    HICON m_emptyIcon = nullptr;
    CTrayIcon m_trayIcon{kTrayIconId};
    CStatusAboutDialog m_about;
    CLowCartridgeAlertDialog m_alert;
    COrderSuppliesDialog m_order;
    bool m_aboutOpen = false;
    bool m_alertOpen = false;
    // The order dialog has no owner, so the window stays usable while it is
    // open; a second Order Supplies then must not run the same dialog again.
    bool m_orderOpen = false;
    bool m_pinned = false;
    bool m_reminderFlag = false;
    bool m_showStatus = true;
    bool m_alertedThisPrinting = false;
    DWORD m_lastJobId = 0;
    int m_ribbonState = eRibbonEmpty;
    HANDLE m_printer;
    std::u16string m_printerName;
    CString m_lastStatusText;
    std::string m_unitCode;
    UINT_PTR m_timerId = 0;
    std::unique_ptr<PrinterData> m_printerData;
    CBrush m_whiteBrush;
    uint16_t m_capacity = 0;
    uint16_t m_remaining = 0;
    std::vector<std::u16string> m_phoneList;
    CString m_trayTip;
    CBitmap m_gaugeBitmaps[9];
    HWND m_phoneCombo = nullptr;
    CFont m_boldFont;
    StoredSetting m_storedShowStatus;
    StoredSetting m_storedRibbonState;
};
