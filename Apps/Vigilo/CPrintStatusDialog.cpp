// The printer status window: its set-up, painting, settings and commands.
#include "Apps/Vigilo/CPrintStatusDialog.h"

#include "Common/Headers/ControlFonts.h"
#include "Apps/Restocker/PhoneList.h"
#include "Apps/Restocker/PhoneListSelection.h"
#include "Apps/Vigilo/MonitorStrings.h"
#include "Apps/Vigilo/OrderAddress.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolJobs.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/MessageBox.h"
#include "Common/Headers/RibbonGauge.h"

namespace {

constexpr UINT kNormalIconId = 101;
constexpr UINT kLowIconId = 131;
constexpr UINT kEmptyIconId = 130;

// The gauge pictures of the program's own resources, by step 0 to 8.
constexpr UINT kGaugeBitmaps[9] = {146, 140, 141, 142, 143, 144, 145, 138, 139};

// The controls the expanded layout shows; button 1007 gets the opposite.
constexpr int kSupplyControls[] = {
    CPrintStatusDialog::kRibbonWarningText, CPrintStatusDialog::kPackAdviceText, CPrintStatusDialog::kSupplyRule,
    CPrintStatusDialog::kOrderOnlineButton, CPrintStatusDialog::kSoldOnlyText,   CPrintStatusDialog::kPhoneText,
    CPrintStatusDialog::kPhoneCombo,        CPrintStatusDialog::kOnlineText,
};

}  // namespace

// A read value is taken unless the last write failed and the value matches the previous read.
// Example: 1 was read, the user hides the icon, and the write fails; the next read of 1 is
// refused, so the window keeps its own value. A 0 written elsewhere would still be taken. A failed
// read is never taken, but it still becomes lastRead.
bool CPrintStatusDialog::StoredSetting::Take(std::optional<int> stored) {
    const bool take = stored && (!writeFailed || stored != lastRead);
    lastRead = stored;
    return take;
}

CPrintStatusDialog::CPrintStatusDialog(HANDLE printer, CWnd* parent)
    : BannerDialog(kTemplate, parent, 1),
      m_statusText(LanguageText(kStatusNoJobString)),
      m_documentText(LanguageText(kDocumentBeforePollString)),
      m_ribbonWarningText(LanguageText(kRibbonLowString)),
      m_normalIcon(LoadIconW(nullptr, MAKEINTRESOURCEW(kNormalIconId))),
      m_lowIcon(LoadIconW(nullptr, MAKEINTRESOURCEW(kLowIconId))),
      m_emptyIcon(LoadIconW(nullptr, MAKEINTRESOURCEW(kEmptyIconId))),
      m_printer(printer),
      m_whiteBrush(RGB(255, 255, 255)) {
    // The name must come first, because LoadMonitorSettings opens the printer's data by it.
    RefreshPrinterName();
    LoadMonitorSettings();
    LoadGaugeBitmaps();
}

CPrintStatusDialog::~CPrintStatusDialog() {
    m_trayIcon.SetIcon(0);
    m_printerData.reset();
    // The window goes last: once it is gone the dialog holds nothing of the
    // spooler, and before the pictures its controls show.
    if (m_hWnd) DestroyWindow();
}

void CPrintStatusDialog::DoDataExchange(CDataExchange* dx) {
    BannerDialog::DoDataExchange(dx);
    DDX_Control(dx, kProgress, m_progress);
    DDX_Text(dx, kPercentText, m_percentText);
    DDX_Text(dx, kRemainingText, m_remainingText);
    DDX_Text(dx, kStatusText, m_statusText);
    DDX_Text(dx, kPageCopyText, m_pageCopyText);
    DDX_Text(dx, kDocumentText, m_documentText);
    DDX_Text(dx, kRibbonWarningText, m_ribbonWarningText);
}

BOOL CPrintStatusDialog::OnInitDialog() {
    BannerDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_normalIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_normalIcon));
    // The progress bar runs from 0 to 100, as a percentage.
    m_progress.SetRange(0, 100);
    LoadPhoneList();
    // The bold font is made from kSoldOnlyText and shared with four other texts, so without that
    // control none of them turns bold. The font is a member because the controls keep using it.
    if (GetDlgItem(kSoldOnlyText)) {
        MakeControlBold(*this, kSoldOnlyText, m_boldFont);
        for (int id : {kRemainingText, kStatusText, kPercentText, kRibbonWarningText})
            if (CWnd* control = GetDlgItem(id)) control->SetFont(&m_boldFont);
    }
    CString caption;
    // The caption string is a format with the printer name filled in.
    caption.Format(LanguageText(kStatusCaptionString).Str(), m_printerName);
    SetWindowText(caption);
    SetControlText(kRibbonWarningText, kPackWarningString);
    SetControlText(kPackAdviceText, kPackAdviceString);
    SetControlText(kOrderOnlineButton, kOrderOnlineString);
    SetControlText(kSoldOnlyText, kSoldOnlyString);
    SetControlText(kPhoneText, kPhoneString);
    SetControlText(kOnlineText, kOnlineString);
    SetControlText(kCancelPrintingButton, kCancelPrintingString);
    SetControlText(kOrderSuppliesButton, kOrderSuppliesString);
    SetControlText(kOthersText, kOthersString);
    // Until this point m_phoneCombo is null, and ComboSelection falls back to the stored
    // m_phoneSelection.
    m_phoneCombo = ::GetDlgItem(m_hWnd, kPhoneCombo);
    return TRUE;
}

void CPrintStatusDialog::LoadPhoneList() {
    try {
        PhoneList list;
        // The PhoneList is built before the old entries are cleared, so a throwing constructor
        // leaves the previous list in place. Any std::exception is swallowed, and the window opens
        // without the entries that could not be read.
        m_phoneList.clear();
        list.CopyTo(m_phoneList);
        HWND combo = ::GetDlgItem(m_hWnd, kPhoneCombo);
        if (!combo) return;
        for (const auto& entry : m_phoneList)
            ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        ::SendMessageW(combo, CB_SETCURSEL, ReadPhoneListSelection(), 0);
    } catch (const std::exception&) {
    }
}

void CPrintStatusDialog::StartMonitoring() {
    m_trayIcon.SetCallbackWindow(this, WM_TRAYICON_NOTIFY);
    // With the status hidden no tray icon is set, but the timer still runs. Example: 12 prints
    // left of 36 fills the tip format with the name, 12 and 36.
    if (m_showStatus) {
        // Before the first reading the counts are unknown: the tip names the printer only.
        if (m_capacity == 0) m_trayTip = m_printerName;
        else
            m_trayTip.Format(LanguageText(kTrayTipString).Str(), m_printerName, static_cast<int>(m_remaining),
                             static_cast<int>(m_capacity));
        m_trayIcon.SetIconAndTip(m_normalIcon, m_trayTip);
    }
    m_timerId = SetTimer(kStatusTimerId, kStatusTimerPeriodMs);
}

void CPrintStatusDialog::OnPaint() {
    // When minimized, only the icon is drawn, centred: a 48-pixel client and a 32-pixel icon give
    // x = (48 - 32 + 1) / 2 = 8.
    if (IsIconic()) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT client{};
        GetClientRect(&client);
        const int x = (client.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
        ::DrawIcon(dc, x, y, m_normalIcon);
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    UpdateRibbonGauge();
    // Without a known capacity the window stays compact whatever the state.
    if (m_capacity == 0 || m_ribbonState == eRibbonOk) {
        // The compact layout ends the window 10 pixels below the Cancel Printing button.
        FitToControl(kCancelPrintingButton, 10);
        ShowSupplyControls(false);
    } else if (m_ribbonState >= eRibbonLow && m_ribbonState <= eRibbonEmpty) {
        // The expanded layout is used for any state whose value lies from eRibbonLow to
        // eRibbonEmpty; a state outside both cases leaves the window size as it is.
        FitToControl(kOthersText, 20);
        ShowSupplyControls(true);
    }
    BannerDialog::OnPaint();
}

// Sets the window height so its bottom lies margin pixels below the control's bottom, in screen
// coordinates: top 100, control bottom 300 and margin 10 give a height of 210.
void CPrintStatusDialog::FitToControl(int controlId, int margin) {
    CWnd* control = GetDlgItem(controlId);
    if (!control) return;
    RECT window{}, item{};
    GetWindowRect(&window);
    control->GetWindowRect(&item);
    const LONG height = item.bottom + margin - window.top;
    // OnPaint calls this on every paint; skipping an unchanged height keeps each paint from moving
    // and repainting the window again.
    if (height == window.bottom - window.top) return;
    MoveWindow(window.left, window.top, window.right - window.left, height, TRUE);
}

// Each call shows the supply controls and hides the order-supplies button, or does the reverse.
void CPrintStatusDialog::ShowSupplyControls(bool show) {
    for (int id : kSupplyControls)
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (CWnd* order = GetDlgItem(kOrderSuppliesButton)) order->ShowWindow(show ? SW_HIDE : SW_SHOW);
}

HBRUSH CPrintStatusDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    const int id = wnd ? wnd->GetDlgCtrlID() : 0;
    // The two warning texts are red; with the transparent mode, the white brush (a member, so it
    // outlives the call) paints their background.
    if (dc && (id == kRibbonWarningText || id == kPackAdviceText)) {
        dc->SetTextColor(RGB(255, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        return m_whiteBrush;
    }
    return BannerDialog::OnCtlColor(dc, wnd, ctlColor);
}

HCURSOR CPrintStatusDialog::OnQueryDragIcon() { return m_normalIcon; }

void CPrintStatusDialog::UpdateRibbonGauge() {
    // An unknown capacity of 0 shows the picture for step 0.
    if (HWND gauge = ::GetDlgItem(m_hWnd, kGauge)) {
        // More prints left than the pack holds (or a negative count from the
        // printer) shows as a full pack: the step never leaves the nine pictures.
        const int step = m_capacity == 0 ? 0 : RibbonGaugeStep(m_remaining, m_capacity);
        ::SendMessageW(gauge, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(HBITMAP(m_gaugeBitmaps[step])));
    }
    // Both icons must exist, or neither is touched; the very-low state shows the same icon as low.
    HWND empty = ::GetDlgItem(m_hWnd, kEmptyIcon);
    HWND low = ::GetDlgItem(m_hWnd, kLowIcon);
    if (!empty || !low) return;
    const bool showLow = m_ribbonState == eRibbonLow || m_ribbonState == eRibbonVeryLow;
    const bool showEmpty = m_ribbonState == eRibbonEmpty;
    ::ShowWindow(low, showLow ? SW_SHOW : SW_HIDE);
    ::ShowWindow(empty, showEmpty ? SW_SHOW : SW_HIDE);
}

void CPrintStatusDialog::RefreshPrinterName() {
    DWORD needed = 0;
    // Asked for its size first: a printer with a long comment or location
    // would not fit a fixed buffer, and its name would never be known.
    ::GetPrinterW(m_printer, 1, nullptr, 0, &needed);
    // A size of 0 means the printer could not be asked, so the name stays as it was.
    if (needed == 0) return;
    std::vector<BYTE> buffer(needed);
    if (!::GetPrinterW(m_printer, 1, buffer.data(), needed, &needed)) return;
    const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
    // A null name leaves the old name in place.
    if (info->pName && m_printerName != info->pName) m_printerName = info->pName;
}

void CPrintStatusDialog::LoadMonitorSettings() {
    PrinterData data(m_printerName.c_str());
    int value = 0;
    std::optional<int> show, ribbon;
    // A failed read leaves the optional empty, which Take refuses, so the current value stays.
    if (data.GetShowStatus(&value) == 0) show = value;
    if (data.GetRibbonState(&value) == 0) ribbon = value;
    // Only a stored 1 shows the status; any other number hides it.
    if (m_storedShowStatus.Take(show)) m_showStatus = *show == 1;
    if (m_storedRibbonState.Take(ribbon)) m_ribbonState = *ribbon;
}

void CPrintStatusDialog::SaveMonitorSettings() {
    PrinterData data(m_printerName.c_str());
    // Each write's result is kept so the next load can tell a stale stored value from a new one.
    m_storedShowStatus.writeFailed = data.SetShowStatus(m_showStatus ? 1 : 0) != 0;
    m_storedRibbonState.writeFailed = data.SetRibbonState(m_ribbonState) != 0;
}

void CPrintStatusDialog::LoadGaugeBitmaps() {
    // Loads one picture per step, in the order of kGaugeBitmaps.
    for (int step = 0; step < kRibbonGaugeSteps; ++step) m_gaugeBitmaps[step].LoadBitmap(kGaugeBitmaps[step]);
}

void CPrintStatusDialog::BuildOrderUrl(std::u16string& address) const {
    address = BuildMonitorOrderAddress(m_unitCode, m_capacity, m_remaining);
}

int CPrintStatusDialog::ComboSelection() const {
    // Reads the live combo box once it exists, otherwise the stored selection; CB_ERR (-1) comes
    // back when nothing is chosen.
    return m_phoneCombo ? static_cast<int>(::SendMessageW(m_phoneCombo, CB_GETCURSEL, 0, 0)) : m_phoneSelection;
}

void CPrintStatusDialog::SelectPhone(int index) {
    if (m_phoneCombo) ::SendMessageW(m_phoneCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

BOOL CPrintStatusDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // Every notification from the phone combo box ends here; only a confirmed pick is acted on.
    if (id == kPhoneCombo) {
        if (code == CBN_SELENDOK) OnPhoneSelEndOk();
        return TRUE;
    }
    // Menu commands arrive with code 0, buttons with BN_CLICKED (also 0).
    if (code == BN_CLICKED) {
        switch (id) {
        case kShowStatusCommand: OnShowStatus(); return TRUE;
        case kHideIconCommand: OnHideIcon(); return TRUE;
        // Both about commands open the same box.
        case kAboutCommand:
        case ID_APP_ABOUT: OnAbout(); return TRUE;
        case kOrderSuppliesButton: OnOrderSupplies(); return TRUE;
        case kCancelPrintingButton: OnCancelPrinting(); return TRUE;
        case kOrderOnlineButton: OnOrderSuppliesOnline(); return TRUE;
        default: break;
        }
    }
    return BannerDialog::OnCommand(wParam, lParam);
}

LRESULT CPrintStatusDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TRAYICON_NOTIFY) return OnTrayNotification(wParam, lParam);
    return BannerDialog::WindowProc(message, wParam, lParam);
}

LRESULT CPrintStatusDialog::OnTrayNotification(WPARAM wParam, LPARAM lParam) {
    return m_trayIcon.HandleNotification(wParam, lParam);
}

void CPrintStatusDialog::OnShowStatus() {
    // Show Status pins the window; OnCancel unpins it.
    m_pinned = true;
    ShowWindow(SW_SHOW);
}

void CPrintStatusDialog::OnHideIcon() {
    const CString caption = LanguageText(kProductString) + u" " + LanguageText(kProgramString);
    // Cancel is the default button, so Enter keeps the icon; only OK hides it and stores the
    // choice.
    const int answer = ::MessageBoxW(m_hWnd, LanguageText(kHideQuestionString), caption,
                                     MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer != IDOK) return;
    m_trayIcon.SetIcon(0);
    m_showStatus = false;
    SaveMonitorSettings();
}

void CPrintStatusDialog::OnAbout() {
    // DoModal runs its own message loop, so a second About command can arrive while the box is
    // open; the flag turns it away.
    if (m_aboutOpen) return;
    m_aboutOpen = true;
    m_about.DoModal();
    m_aboutOpen = false;
}

// Guarded the same way as OnAbout. The window's current pick goes into the order dialog; after the
// dialog closes, its saved pick is shown here and written back.
void CPrintStatusDialog::OnOrderSupplies() {
    if (m_orderOpen) return;
    std::u16string address;
    BuildOrderUrl(address);
    m_phoneSelection = ComboSelection();
    m_order.SetSupplies(m_phoneList, m_remaining, m_capacity, address);
    m_orderOpen = true;
    m_order.DoModal();
    m_orderOpen = false;
    m_phoneSelection = m_order.GetSavedSelection();
    SelectPhone(m_phoneSelection);
    WritePhoneListSelection(m_phoneSelection);
}

void CPrintStatusDialog::OnOrderSuppliesOnline() {
    std::u16string address;
    BuildOrderUrl(address);
    // Opens the order page, minimized, only for an address that MayOpenOrderAddress allows.
    if (MayOpenOrderAddress(address))
        ::ShellExecuteW(nullptr, u"open", address.c_str(), nullptr, nullptr, SW_SHOWMINIMIZED);
}

void CPrintStatusDialog::OnCancelPrinting() {
    if (!m_printer) return;
    DWORD needed = 0, count = 0;
    ::EnumJobsW(m_printer, 0, 1, 2, nullptr, 0, &needed, &count);
    // The first call only asks the size of the first job at level 2; an empty queue gives 0, and
    // nothing is cancelled.
    if (needed == 0) return;
    std::vector<BYTE> buffer(needed);
    if (!::EnumJobsW(m_printer, 0, 1, 2, buffer.data(), needed, &needed, &count) || count == 0) return;
    const auto* job = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    // Only the first job in the queue is deleted; a job ID of 0 is left alone.
    if (job->JobId != 0) ::SetJobW(m_printer, job->JobId, 0, nullptr, JOB_CONTROL_DELETE);
}

void CPrintStatusDialog::OnPhoneSelEndOk() {
    // Each confirmed pick is stored at once, not only when the window closes.
    m_phoneSelection = ComboSelection();
    WritePhoneListSelection(m_phoneSelection);
}

void CPrintStatusDialog::OnCancel() {
    // Esc or the close box unpins the window before the base cancels it.
    m_pinned = false;
    BannerDialog::OnCancel();
}
