// The printer status poll: every 2 seconds the status window looks at its
// printer (reachable, online), its device ID (pack capacity, prints left,
// unit code, reminder flag) and its settings, decides the ribbon state and
// the alerts, refreshes the tray icon and shows the first job of the queue.
#include "Apps/Restocker/PhoneListSelection.h"
#include "Apps/Vigilo/CPrintStatusDialog.h"
#include "Apps/Vigilo/MonitorStrings.h"
#include "Common/Headers/DeviceId.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/spooler/DevMode.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolJobs.h"
#include "Platform/ui/ComboBox.h"

namespace {

constexpr UINT kRibbonWarningStrings[] = {0, kRibbonLowString, kRibbonVeryLowString, kRibbonEmptyString};
// The prints-remaining value a printer reports while it does not know.
constexpr int16_t kUnknownPrintsRemaining = 99;
constexpr size_t kUnitCodeBufferSize = 256;

// The language monitor's texts for printer errors that need the user: out
// of paper, jam, no pack, pack used up, a fatal error, tray, tray and paper,
// door open. A job carrying one of them brings the window up.
constexpr UINT kPrinterErrorStrings[] = {1, 2, 3, 4, 5, 8, 24, 26};

std::vector<std::u16string> PrinterErrorTexts() {
    std::vector<std::u16string> texts;
    for (UINT id : kPrinterErrorStrings) texts.push_back(LanguageText(id).Str());
    return texts;
}

}  // namespace

void CPrintStatusDialog::OnTimer(UINT_PTR) {
    m_percentText.Empty();
    m_remainingText.Empty();
    m_pageCopyText.Empty();
    m_documentText.Empty();
    m_statusText = LanguageText(kStatusNoJobString);
    PollPrinter();
    Default();
}

void CPrintStatusDialog::ComputeRibbonState() { m_ribbonState = RibbonStateFor(m_remaining, m_capacity); }

void CPrintStatusDialog::PollPrinter() {
    // 1. Reachable and online, or the icon goes and the window hides.
    DWORD needed = 0;
    bool reachable = ::GetPrinterW(m_printer, 2, nullptr, 0, &needed) || GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    if (reachable && needed) {
        std::vector<BYTE> buffer(needed);
        if (::GetPrinterW(m_printer, 2, buffer.data(), needed, &needed))
            reachable = !(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->Attributes &
                          PRINTER_ATTRIBUTE_WORK_OFFLINE);
    }
    if (!reachable) {
        m_trayIcon.SetIcon(0);
        m_pinned = false;
        ShowWindow(SW_HIDE);
        return;
    }

    // 2. The driver data, once the printer's name is known.
    if (!m_printerData && !m_printerName.empty()) m_printerData = std::make_unique<PrinterData>(m_printerName.c_str());
    if (!m_printerData) {
        UpdateData(FALSE);
        return;
    }

    // 3. The device ID; what it lacks keeps its last value.
    // Read whole, as the ordering program reads it: a long ID (a long
    // description, say) must not hide the pack's values behind it.
    std::string deviceIdText;
    DeviceId deviceId;
    if (m_printerData->GetDeviceId(deviceIdText) == 0) deviceId.Parse(deviceIdText.c_str());
    int16_t number = 0;
    if (deviceId.GetCapacity(&number) && number != 0) m_capacity = static_cast<uint16_t>(number);
    if (deviceId.GetPrintsRemaining(&number) && number != kUnknownPrintsRemaining)
        m_remaining = static_cast<uint16_t>(number);
    char unitCode[kUnitCodeBufferSize] = {};
    if (deviceId.GetSerialNumber(unitCode, sizeof unitCode)) m_unitCode = unitCode;
    bool reminderOff = true;
    m_reminderFlag = deviceId.GetSLC(&reminderOff) ? reminderOff : true;

    // 4. Settings and the ribbon state, written back at once so that a poll
    // nested in an alert sees this state as the previous one.
    UpdateRibbonGauge();
    RefreshPrinterName();
    LoadMonitorSettings();
    const int previous = m_ribbonState;
    ComputeRibbonState();
    SaveMonitorSettings();

    // 5. Texts.
    CString caption;
    caption.Format(LanguageText(kStatusCaptionString).Str(), m_printerName);
    SetWindowText(caption);
    m_trayTip.Format(LanguageText(kTrayTipString).Str(), m_printerName, static_cast<int>(m_remaining),
                     static_cast<int>(m_capacity));
    m_remainingText.Format(LanguageText(kRemainingString).Str(), static_cast<int>(m_remaining), static_cast<int>(m_capacity));
    HICON trayPicture = m_normalIcon;

    // 6. The alert when the state went one step worse, the warning and the
    // tray's picture, all only with a known capacity. The tray icon itself
    // comes back on any poll that gets here, so that one poll with the
    // printer away does not lose it while the printer reports no capacity.
    if (m_capacity != 0 && m_ribbonState != eRibbonOk) {
        if (IsOneStepWorse(previous, m_ribbonState)) {
            ShowWindow(SW_SHOW);
            RunAlert(false);
        }
        m_ribbonWarningText = LanguageText(kRibbonWarningStrings[m_ribbonState]);
        trayPicture = m_ribbonState == eRibbonEmpty ? m_emptyIcon : m_lowIcon;
    }
    if (m_showStatus) m_trayIcon.SetIconAndTip(trayPicture, m_trayTip);
    else m_trayIcon.SetIcon(0);

    // 7. The first job.
    ShowFirstJob();

    // 8.
    UpdateData(FALSE);
}

void CPrintStatusDialog::ShowNoJob() {
    if (!m_pinned) ShowWindow(SW_HIDE);
    m_statusText = LanguageText(kStatusNoJobString);
    m_pageCopyText.Empty();
    m_percentText.Empty();
    m_documentText.Empty();
    m_progress.SetPos(0);
}

void CPrintStatusDialog::ShowFirstJob() {
    CWnd* cancel = GetDlgItem(kCancelPrintingButton);
    DWORD needed = 0, count = 0;
    if (::EnumJobsW(m_printer, 0, 1, 2, nullptr, 0, &needed, &count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        if (cancel) cancel->EnableWindow(FALSE);
        ShowNoJob();
        return;
    }
    if (cancel) cancel->EnableWindow(TRUE);
    std::vector<BYTE> buffer(needed);
    if (!::EnumJobsW(m_printer, 0, 1, 2, buffer.data(), needed, &needed, &count)) return;
    const auto* job = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    if (count == 0 || job->JobId == 0) {
        ShowNoJob();
        return;
    }
    int printed = 0;
    m_printerData->GetCurJobPagesPrinted(&printed);
    const int copies = job->pDevMode ? job->pDevMode->dmCopies : 1;
    const bool collate = job->pDevMode && job->pDevMode->dmCollate != 0;
    const DWORD shown = PagesPrintedToShow(static_cast<DWORD>(std::max(printed, 0)), job->Status, job->TotalPages, copies);
    const JobProgress progress = ComputeJobProgress(shown, job->TotalPages, copies, collate);
    if (job->JobId != m_lastJobId) {
        ShowWindow(SW_SHOW);
        m_lastJobId = job->JobId;
    }
    m_statusText = job->pStatus ? CheckSpoolerStatus(CString(job->pStatus)) : GetJobStatusText(job->Status);
    m_pageCopyText.Format(LanguageText(kPageCopyString).Str(), progress.page, job->TotalPages, progress.copy, copies);
    m_percentText.Format(LanguageText(kPercentString).Str(), progress.percentage);
    m_progress.SetPos(static_cast<int>(progress.percentage));
    m_documentText = CString(job->pDocument);
}

CString CPrintStatusDialog::GetJobStatusText(DWORD status) {
    if (!(status & JOB_STATUS_ERROR) && (status & JOB_STATUS_PRINTING)) {
        if (!m_alertedThisPrinting && !m_reminderFlag && IsLowForPrinting(m_remaining, m_capacity)) RunAlert(true);
    } else if (!(status & JOB_STATUS_ERROR)) {
        m_alertedThisPrinting = false;
    }
    m_lastStatusText = LanguageText(JobStatusStringFor(status));
    return m_lastStatusText;
}

CString CPrintStatusDialog::CheckSpoolerStatus(const CString& text) {
    if (ContainsAny(text.Str(), PrinterErrorTexts()) && !(text == m_lastStatusText)) {
        ShowWindow(SW_SHOW);
        m_lastStatusText = text;
    }
    return text;
}

void CPrintStatusDialog::RunAlert(bool printTime) {
    if (m_alertOpen) return;
    std::u16string address;
    BuildOrderUrl(address);
    if (m_phoneCombo) m_phoneSelection = ComboSelection();
    m_alert.SetOrderData(m_phoneList, m_phoneSelection, address, m_reminderFlag);
    m_alertOpen = true;
    if (printTime) m_alertedThisPrinting = true;
    m_alert.DoModal();
    m_phoneSelection = m_alert.GetPhoneSelection();
    SelectPhone(m_phoneSelection);
    WritePhoneListSelection(m_phoneSelection);
    m_alertOpen = false;
}
