// The status and supplies page.
#include "Windows/UIPlugin/StatusPage.h"

#include <cstdint>
#include <string>
#include <utility>

#include "Common/Headers/DeviceId.h"
#include "Common/Headers/LocalizedHelp.h"
#include "Common/Headers/PrinterData.h"
#include "Common/Headers/ResourceDLL.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/DefaultLocale.h"
#include "Platform/base/Format.h"
#include "Platform/base/WideString.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/ImageApi.h"
#include "Platform/ui/WinUser.h"
#include "Windows/UIPlugin/ColorChoiceList.h"
#include "Common/Headers/RibbonGauge.h"
#include "Windows/UIPlugin/TestPagePrinter.h"
#include "Common/Headers/WebAddresses.h"

namespace {

// String resources with the formats of the unit code text and of the prints-left text; the second
// takes the remaining count, then the capacity.
constexpr UINT kUnitCodeString = 503;
constexpr UINT kRemainingString = 706;
// Room for the unit code, not counting its terminator.
constexpr size_t kMaxUnitCode = 16;
// Icon resources of the language pack, not of this module.
constexpr WORD kLowIconId = 106;
constexpr WORD kEmptyIconId = 103;

// What the page shows of the printer's DEVICE_ID. The counts are unsigned:
// the printer reports no negative count.
struct PackState {
    unsigned capacity = 0;
    unsigned remaining = 0;
    std::string unitCode;
};

// A step that fails leaves the rest at its defaults: no DEVICE_ID, or one that doesn't parse,
// gives zero counts and an empty unit code.
PackState ReadPackState(const WCHAR* printerName) {
    PackState state;
    PrinterData data(printerName);
    std::string text;
    if (data.GetDeviceId(text) != 0) return state;
    DeviceId deviceId;
    if (!deviceId.Parse(text.c_str())) return state;
    int16_t number = 0;
    // Going through uint16_t, a count read as -1 becomes 65535 rather than a value near the
    // unsigned maximum.
    if (deviceId.GetCapacity(&number)) state.capacity = static_cast<uint16_t>(number);
    number = 0;
    if (deviceId.GetPrintsRemaining(&number)) state.remaining = static_cast<uint16_t>(number);
    // A unit code longer than 16 characters doesn't fit and reads as empty.
    char unit[kMaxUnitCode + 1] = {};
    if (deviceId.GetSerialNumber(unit, sizeof unit)) state.unitCode = unit;
    return state;
}

}  // namespace

// The icons are loaded before the first refresh, which then shows or hides them; the timer starts
// last and is stopped in OnWindowGone.
BOOL StatusPage::OnInitDialog() {
    LoadWarningIcons();
    RefreshStatus();
    SetUpLinks();
    // The timer belongs to the dialog window, so TimerProc finds the page again through the
    // window's property.
    SetTimer(m_hwnd, kRefreshTimer, kRefreshPeriodMs, &StatusPage::TimerProc);
    return TRUE;
}

void StatusPage::OnWindowGone() {
    if (m_hwnd) KillTimer(m_hwnd, kRefreshTimer);
}

void CALLBACK StatusPage::TimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    if (id != kRefreshTimer) return;
    // A timer that fires while the dialog goes finds no page any more.
    if (auto* page = dynamic_cast<StatusPage*>(PropertyPage::FromWindow(hwnd))) page->RefreshStatus();
}

// Reads the DEVICE_ID anew on each call, at init and on every timer tick.
void StatusPage::RefreshStatus() {
    if (!m_uiParam || !m_hwnd) return;
    PackState state = ReadPackState(m_uiParam->pPrinterName);
    // 99 is what the printer reports when it can't count the pack.
    if (state.remaining == 99) state.remaining = 0;
    const std::u16string unit = DefaultLocaleToWide(state.unitCode);
    SetDlgItemTextW(m_hwnd, kUnitCodeText, FormatW(WideView(StResourceString(kUnitCodeString)), {unit}).c_str());
    UpdateGauge(state.remaining, state.capacity);
    SetDlgItemTextW(m_hwnd, kRemainingText,
                    FormatW(WideView(StResourceString(kRemainingString)), {state.remaining, state.capacity}).c_str());
    // 1 is the starting value; anything else read back leaves the box unchecked.
    int show = 1;
    PrinterData(m_uiParam->pPrinterName).GetShowStatus(&show);
    CheckDlgButton(m_hwnd, kShowStatusCheck, show == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// The warning icons come from the language pack: the page's template is
// shown under the plug-in's own module, which holds no pictures.
void StatusPage::LoadWarningIcons() {
    ResourceDLL pack;
    if (!pack.Load()) return;
    // An icon that doesn't load leaves the template's control as it was.
    for (auto [control, icon] : {std::pair{kLowIcon, kLowIconId}, std::pair{kEmptyIcon, kEmptyIconId}})
        if (HANDLE loaded = LoadImageW(pack.GetModule(), MAKEINTRESOURCEW(icon), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE))
            SetControlIcon(control, static_cast<HICON>(loaded));
}

// Each call loads a new gauge bitmap. SetControlBitmap deletes the one it replaces, and a failed
// load passes null, which clears the control.
void StatusPage::UpdateGauge(unsigned remaining, unsigned capacity) {
    const int step = RibbonGaugeStep(remaining, capacity);
    ResourceDLL pack;
    HBITMAP gauge = nullptr;
    if (pack.Load())
        gauge = static_cast<HBITMAP>(LoadImageW(pack.GetModule(), MAKEINTRESOURCEW(RibbonGaugeBitmap(step)), IMAGE_BITMAP,
                                                0, 0, LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT));
    SetControlBitmap(kGauge, gauge);
    // Without both icon controls the warnings are left as they were.
    HWND low = GetDlgItem(m_hwnd, kLowIcon);
    HWND empty = GetDlgItem(m_hwnd, kEmptyIcon);
    if (!low || !empty) return;
    const RibbonWarning warning = RibbonWarningFor(remaining, capacity);
    // At most one warning is shown; any other warning value hides both.
    ShowWindow(low, warning == RibbonWarning::eLow ? SW_SHOW : SW_HIDE);
    ShowWindow(empty, warning == RibbonWarning::eEmpty ? SW_SHOW : SW_HIDE);
}

// Called once at init, so the order address carries the pack state of that moment, not that of
// later refreshes.
void StatusPage::SetUpLinks() {
    if (!m_uiParam || !m_hwnd) return;
    const LCID locale = GetUserDefaultLCID();
    const PackState state = ReadPackState(m_uiParam->pPrinterName);
    const WebHosts hosts = ReadWebHosts();
    const std::u16string order =
        BuildStatusOrderAddress(hosts.supplies, locale, state.unitCode, state.capacity, state.remaining);
    const std::u16string support = BuildSupportAddress(hosts.support);
    // Copied into the page's own arrays because the link keeps the pointer it is given, which must
    // outlive the control.
    CopyWide(m_orderAddress, std::size(m_orderAddress), order);
    CopyWide(m_supportAddress, std::size(m_supportAddress), support);
    MakeHyperlink(m_hwnd, kSuppliesLink, m_orderAddress);
    MakeHyperlink(m_hwnd, kSupportLink, m_supportAddress);
}

BOOL StatusPage::OnShowStatus() {
    if (!m_uiParam) return FALSE;
    // A failed write is let go: the next refresh shows what is stored.
    PrinterData(m_uiParam->pPrinterName)
        .SetShowStatus(IsDlgButtonChecked(m_hwnd, kShowStatusCheck) == BST_CHECKED ? 1 : 0);
    return TRUE;
}

BOOL StatusPage::OnHelp() {
    OpenLocalizedHelp(m_hwnd);
    return TRUE;
}

BOOL StatusPage::OnTestPrint() {
    if (!m_uiParam) return FALSE;
    PrintStatusPageTestPage(m_uiParam->pPrinterName);
    return TRUE;
}

// Each handler's BOOL becomes the message's result; notifications other than clicks and unknown
// controls return 0.
INT_PTR StatusPage::DlgProc(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return 0;
        switch (LOWORD(wParam)) {
        case kShowStatusCheck: return OnShowStatus();
        case kHelpButton: return OnHelp();
        case kTestPageButton: return OnTestPrint();
        default: return 0;
        }
    default:
        return 0;
    }
}
