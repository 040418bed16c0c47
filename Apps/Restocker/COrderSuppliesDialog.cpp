// The order dialog.
#include "Apps/Restocker/COrderSuppliesDialog.h"

#include "Apps/Restocker/PhoneListSelection.h"
#include "Common/Headers/ControlFonts.h"
#include "Common/Headers/RibbonGauge.h"
#include "Common/Headers/StResourceString.h"
#include "Common/Headers/WebAddresses.h"
#include "Platform/base/WideString.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/ui/ComboBox.h"

namespace {

// String resources for the count text, whose format is filled with the remaining count and then
// the capacity, and for the dialog title.
constexpr UINT kRemainingString = 706;
constexpr UINT kTitleString = 745;

// The run-time texts, in the order they are set.
constexpr struct {
    int control;
    UINT text;
} kControlTexts[] = {
    {COrderSuppliesDialog::kSoldOnlyHeading, 735}, {COrderSuppliesDialog::kOnlineHeading, 747},
    {COrderSuppliesDialog::kOnlineText, 738},      {COrderSuppliesDialog::kPhoneHeading, 746},
    {COrderSuppliesDialog::kPhoneText, 739},       {IDCANCEL, 741},
    {COrderSuppliesDialog::kOrderOnlineButton, 734}, {COrderSuppliesDialog::kOthersText, 779},
};

void SetFontOn(CWnd& dialog, int controlId, CFont& font) {
    // A control missing from the template is skipped.
    if (CWnd* control = dialog.GetDlgItem(controlId)) control->SetFont(&font);
}

}  // namespace

bool MayOpenOrderAddress(std::u16string_view address) {
    // Both checks must pass. Together they turn away a local program path, another host, and a
    // host that only begins with the supplies host's name, as the dialog tests show.
    return IsOpenableWebAddress(address) && IsAddressOnHost(address, ReadWebHosts().supplies);
}

COrderSuppliesDialog::COrderSuppliesDialog(CWnd* parent) : BannerDialog(kTemplate, parent, 1) {}

COrderSuppliesDialog::~COrderSuppliesDialog() = default;

void COrderSuppliesDialog::SetSupplies(const std::vector<std::u16string>& phoneEntries, uint16_t remaining,
                                       uint16_t capacity, std::u16string_view orderAddress) {
    m_phoneEntries = phoneEntries;
    m_remaining = remaining;
    m_capacity = capacity;
    m_orderAddress = std::u16string(orderAddress);
}

void COrderSuppliesDialog::DoDataExchange(CDataExchange* dx) {
    BannerDialog::DoDataExchange(dx);
    // Carries m_remainingText into the count control, so OnInitDialog formats that text before the
    // base OnInitDialog runs.
    DDX_Text(dx, kRemainingText, m_remainingText);
}

BOOL COrderSuppliesDialog::OnInitDialog() {
    MakeFonts();
    if (CWnd* combo = GetDlgItem(kPhoneCombo)) {
        for (const auto& entry : m_phoneEntries)
            combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        // A saved index beyond the list leaves nothing selected.
        combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(GetSavedSelection()));
    }
    // Both counts are widened to unsigned for the format; for 33 of 40 the control reads the 706
    // format filled with 33 and 40.
    m_remainingText.Format(WideView(StResourceString(kRemainingString)), unsigned{m_remaining}, unsigned{m_capacity});
    UpdateGauge();
    BannerDialog::OnInitDialog();
    // These are set after the base OnInitDialog, and they replace the template's texts with those
    // of the language pack.
    for (const auto& t : kControlTexts) SetControlText(t.control, t.text);
    SetWindowTextFromResource(this, kTitleString);
    return TRUE;
}

// A bold copy of the heading's font for the headings and the count, and an
// underlined copy of that for the two ordering headings.
void COrderSuppliesDialog::MakeFonts() {
    CWnd* heading = GetDlgItem(kSoldOnlyHeading);
    // Without the heading there is no font to copy, and every control keeps its template font.
    if (!heading) return;
    // Each font is applied only when it was created. The fonts are members because the controls
    // keep using them after this returns.
    if (CreateBoldFontOf(*heading, m_boldFont)) {
        SetFontOn(*this, kSoldOnlyHeading, m_boldFont);
        SetFontOn(*this, kRemainingText, m_boldFont);
    }
    if (CreateBoldFontOf(*heading, m_boldUnderlineFont, Underlined::eYes)) {
        SetFontOn(*this, kPhoneHeading, m_boldUnderlineFont);
        SetFontOn(*this, kOnlineHeading, m_boldUnderlineFont);
    }
}

void COrderSuppliesDialog::UpdateGauge() {
    CWnd* picture = GetDlgItem(kGauge);
    // A capacity of 0, meaning no printer or an unknown pack, leaves the template's picture and
    // icons as they are. For example, 30 of 0 keeps picture 146 with no warning.
    if (m_capacity == 0 || !picture) return;
    // The gauge rule caps a count above the capacity at a full pack, so any
    // count the printer reports shows one of the nine pictures.
    CBitmap next;
    // The control gets the new bitmap before the old one in m_gauge is deleted, so it never shows
    // a deleted bitmap, and m_gauge then owns the new one. A failed load keeps the current
    // picture.
    if (next.LoadBitmap(RibbonGaugeBitmap(RibbonGaugeStep(m_remaining, m_capacity)))) {
        picture->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(static_cast<HBITMAP>(next)));
        m_gauge.DeleteObject();
        m_gauge.Attach(next.Detach());
    }
    CWnd* low = GetDlgItem(kLowIcon);
    CWnd* empty = GetDlgItem(kEmptyIcon);
    if (!low || !empty) return;
    // At most one icon shows. For example, 12 of 40 is low, 0 of 40 is empty and 16 of 40 is
    // neither.
    const RibbonWarning warning = RibbonWarningFor(m_remaining, m_capacity);
    low->ShowWindow(warning == RibbonWarning::eLow ? SW_SHOW : SW_HIDE);
    empty->ShowWindow(warning == RibbonWarning::eEmpty ? SW_SHOW : SW_HIDE);
}

void COrderSuppliesDialog::OnPaint() {
    // Repeated on each paint; the result depends only on the two counts, so a repaint shows the
    // same picture.
    UpdateGauge();
    BannerDialog::OnPaint();
}

BOOL COrderSuppliesDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kOrderOnlineButton && HIWORD(wParam) == BN_CLICKED) {
        OnOrderOnline();
        return TRUE;
    }
    if (LOWORD(wParam) == kPhoneCombo && HIWORD(wParam) == CBN_SELENDOK) {
        OnSelEndOkPhone();
        return TRUE;
    }
    return BannerDialog::OnCommand(wParam, lParam);
}

void COrderSuppliesDialog::OnOrderOnline() {
    // An empty address leaves the dialog open and opens nothing.
    if (m_orderAddress.empty()) return;
    // A browser that does not start, or an address refused, still closes the dialog.
    if (MayOpenOrderAddress(m_orderAddress))
        ShellExecuteW(nullptr, u"open", m_orderAddress.c_str(), nullptr, nullptr, SW_SHOWMINIMIZED);
    OnCancel();
}

void COrderSuppliesDialog::OnSelEndOkPhone() { StoreSelection(); }

void COrderSuppliesDialog::OnCancel() {
    // Stored before the base ends the dialog, while the combo can still be read.
    StoreSelection();
    BannerDialog::OnCancel();
}

void COrderSuppliesDialog::StoreSelection() {
    CWnd* combo = GetDlgItem(kPhoneCombo);
    // With no combo, CB_ERR (-1) is stored as no selection.
    const LRESULT selection = combo ? combo->SendMessage(CB_GETCURSEL) : CB_ERR;
    WritePhoneListSelection(static_cast<int>(selection));
}

int COrderSuppliesDialog::GetSavedSelection() const { return ReadPhoneListSelection(); }
