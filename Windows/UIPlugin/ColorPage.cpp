// The colour-correction page.
#include "Windows/UIPlugin/ColorPage.h"

#include <algorithm>
#include <cstring>

#include "Common/Headers/PrinterData.h"
#include "Common/Headers/ResourceDLL.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/WinUser.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

namespace {

// Pictures of the page: the two fixed ones and the previews, by picture size
// and then by choice (table 1 or none selected, table 0, no correction,
// greyscale).
constexpr UINT kPrinterBitmap = 10001;
constexpr UINT kPhotoBitmap = 10003;
// Indexed by UpdatePreview's picture number, 0 to 3; the shrink radio picks the second array.
constexpr UINT kFullPreviews[] = {10004, 10005, 10006, 10007};
constexpr UINT kShrunkPreviews[] = {10008, 10009, 10010, 10011};

template <size_t N>
void SetName(char (&field)[N], const std::string& name) {
    std::memset(field, 0, N);
    std::memcpy(field, name.data(), std::min(name.size(), N - 1));
}

}  // namespace

// Every entry but the last, the no-correction one, is a table, so three choices give 2; with no
// list or an empty one, 0.
int ColorPage::ShownTables() const {
    int count = 0;
    if (m_list) m_list->GetChoices(&count);
    return std::max(count - 1, 0);
}

// No correction sits right after the tables. A table index beyond the shown tables gives -1, which
// as a CB_SETCURSEL position clears the selection.
int ColorPage::PositionOf(unsigned index) const {
    if (index == eCcNone) return ShownTables();
    const auto table = TableOfCcIndex(index);
    return table && static_cast<int>(*table) < ShownTables() ? static_cast<int>(*table) : -1;
}

// Any position at or past the tables, the no-correction entry included, maps back to eCcNone.
unsigned ColorPage::IndexAt(int position) const {
    return position < ShownTables() ? CcIndexOfTable(static_cast<size_t>(position)) : static_cast<unsigned>(eCcNone);
}

int ColorPage::GetImageSize() {
    if (OnDocumentSheet()) return static_cast<int>(static_cast<const PrivateDevmode*>(m_uiParam->pOEMDM)->dwImageSize);
    int value = 0;
    // 0 (full page) when the driver data can't be read.
    if (!m_uiParam || PrinterData(m_uiParam->hPrinter).GetImageSize(&value) != 0) return 0;
    return value;
}

void ColorPage::StoreImageSize(int value) {
    if (OnDocumentSheet()) {
        static_cast<PrivateDevmode*>(m_uiParam->pOEMDM)->dwImageSize = static_cast<DWORD>(value);
    } else if (m_uiParam) {
        PrinterData(m_uiParam->hPrinter).SetImageSize(value);
    }
}

unsigned ColorPage::GetCcIndex() {
    if (OnDocumentSheet()) return static_cast<const PrivateDevmode*>(m_uiParam->pOEMDM)->dwCcIndex;
    int value = 0;
    // An unreadable index reads as 0, the first table.
    if (!m_uiParam || PrinterData(m_uiParam->hPrinter).GetCcIndex(&value) != 0) return 0;
    return static_cast<unsigned>(value);
}

void ColorPage::StoreCcChoice(unsigned index, const std::string& filter, const std::string& table) {
    if (OnDocumentSheet()) {
        auto* block = static_cast<PrivateDevmode*>(m_uiParam->pOEMDM);
        block->dwCcIndex = index;
        SetName(block->szCcFilter, filter);
        SetName(block->szCcFilterData, table);
        return;
    }
    if (!m_uiParam) return;
    PrinterData data(m_uiParam->hPrinter);
    // Without the right to change the printer nothing else is written.
    if (data.SetCcIndex(static_cast<int>(index)) != 0) return;
    ColorChoiceList fresh;
    // The filter and table names are written only when the printer's list still builds, that is,
    // when its configuration, device ID and head can be had; the index written above stays either
    // way.
    if (!fresh.Build(m_uiParam->hPrinter)) return;
    data.SetCcFilter(filter.c_str());
    data.SetCcFilterData(table.c_str());
}

BOOL ColorPage::OnInitDialog() {
    if (!m_uiParam) return FALSE;
    // Image size 0 checks full page; any other value checks shrink.
    CheckDlgButton(m_hwnd, GetImageSize() == 0 ? kFullPageRadio : kShrinkRadio, BST_CHECKED);
    m_list = std::make_unique<ColorChoiceList>();
    const bool built = m_list->Build(m_uiParam->hPrinter);
    const unsigned index = GetCcIndex();
    // Above no correction, only a table the model lists is a colour choice;
    // greyscale and any index no choice of this model means show as greyscale.
    const auto table = TableOfCcIndex(index);
    // Example: index 3 (greyscale) is gray. eCcNone and the two fixed tables never are, whether
    // the list built or not. An index past greyscale is a colour choice only when its table is
    // among those shown.
    const bool gray = index > eCcNone && !(table && static_cast<int>(*table) < ShownTables());
    CheckDlgButton(m_hwnd, gray ? kGrayRadio : kColorRadio, BST_CHECKED);
    // When Build failed the list is empty, so the combo gets no entries and EnableChoice keeps it
    // off.
    FillChoiceCombo(index);
    EnableChoice(!gray && built);
    UpdatePreview();
    SetBitmap(kPrinterPicture, kPrinterBitmap);
    SetBitmap(kPhotoPicture, kPhotoBitmap);
    // Without a list the page shows and stores no table choice.
    if (!built) m_list.reset();
    return TRUE;
}

void ColorPage::FillChoiceCombo(unsigned index) {
    if (!m_list) return;
    HWND combo = GetDlgItem(m_hwnd, kTableCombo);
    if (!combo) return;
    // Old entries are removed first so that a refill does not append to them.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    ShowWindow(combo, SW_SHOW);
    int count = 0;
    const ColorChoice* choices = m_list->GetChoices(&count);
    if (!choices || count == 0) return;
    const int tables = ShownTables();
    // Adds the tables, then the no-correction entry from the list's end; a failed add stops the
    // loop, leaving fewer entries.
    for (int position = 0; position <= tables; ++position) {
        const ColorChoice& entry = position < tables ? choices[position] : choices[count - 1];
        const LRESULT added = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name));
        if (added == CB_ERR || added == CB_ERRSPACE) break;
    }
    const LRESULT entries = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    // Greyscale selects the second entry, or the first when only one was added, or none when none
    // was. With two tables and no correction, index 3 selects 1.
    const int selection = index == eCcGray ? std::min<int>(1, static_cast<int>(entries) - 1) : PositionOf(index);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void ColorPage::EnableChoice(bool enable) {
    HWND combo = GetDlgItem(m_hwnd, kTableCombo);
    // An empty combo stays off even when enabling is asked for; the label always follows the
    // combo.
    const bool on = enable && combo && SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0;
    if (HWND label = GetDlgItem(m_hwnd, kTableLabel)) EnableWindow(label, on ? TRUE : FALSE);
    if (combo) EnableWindow(combo, on ? TRUE : FALSE);
}

void ColorPage::UpdatePreview() {
    const bool full = IsDlgButtonChecked(m_hwnd, kFullPageRadio) == BST_CHECKED;
    const bool colour = IsDlgButtonChecked(m_hwnd, kColorRadio) == BST_CHECKED;
    size_t picture = 3;  // greyscale
    if (colour) {
        const auto selection = static_cast<int>(SendDlgItemMessageW(m_hwnd, kTableCombo, CB_GETCURSEL, 0, 0));
        // No selection shows as the second table.
        const unsigned index = selection < 0 ? static_cast<unsigned>(eCcSecondTable) : IndexAt(selection);
        // Example: selection 0 maps to the first table, picture 1, so bitmap 10005 at full page.
        // No correction, and any table past the second, both give picture 2.
        picture = index == eCcSecondTable ? 0 : index == eCcFirstTable ? 1 : 2;
    }
    SetBitmap(kPreview, full ? kFullPreviews[picture] : kShrunkPreviews[picture]);
}

void ColorPage::SetBitmap(int control, UINT bitmap) {
    ResourceDLL pack;
    // A resource DLL is loaded on each call; if that fails the control gets a null bitmap.
    SetControlBitmap(control, pack.Load() ? pack.LoadBitmap(bitmap) : nullptr);
}

BOOL ColorPage::OnChanged() {
    EnableChoice(IsDlgButtonChecked(m_hwnd, kColorRadio) == BST_CHECKED);
    UpdatePreview();
    // PSM_CHANGED tells the sheet that the page has changes, which enables its Apply button.
    SendMessageW(GetParent(m_hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(m_hwnd), 0);
    return TRUE;
}

INT_PTR ColorPage::DlgProc(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        const bool radio = id == kColorRadio || id == kGrayRadio || id == kFullPageRadio || id == kShrinkRadio;
        // Only clicks on the four radios and a changed combo selection refresh the page; any other
        // message answers 0, leaving it to the dialog's default handling.
        if ((radio && code == BN_CLICKED) || (id == kTableCombo && code == CBN_SELCHANGE)) return OnChanged();
        return 0;
    }
    default:
        return 0;
    }
}

BOOL ColorPage::OnApply() {
    // With no list nothing is stored, yet the sheet may still apply.
    if (!m_list || !m_hwnd) return TRUE;
    StoreImageSize(IsDlgButtonChecked(m_hwnd, kShrinkRadio) == BST_CHECKED ? 1 : 0);
    if (IsDlgButtonChecked(m_hwnd, kColorRadio) != BST_CHECKED) {
        StoreCcChoice(eCcGray, kColorFilterLibrary, kGrayTable);
        return TRUE;
    }
    const auto selection = static_cast<int>(SendDlgItemMessageW(m_hwnd, kTableCombo, CB_GETCURSEL, 0, 0));
    // No selection (CB_ERR) is stored as position 0, the first table.
    const int position = std::max(selection, 0);
    const unsigned index = IndexAt(position);
    if (index == eCcNone) {
        StoreCcChoice(eCcNone, std::string(), std::string());
        return TRUE;
    }
    int count = 0;
    const ColorChoice* choices = m_list->GetChoices(&count);
    // Here index is not eCcNone, so position is below ShownTables and names a table entry of the
    // list.
    const std::string module = choices[position].module;
    // A table the print head has no module for can't be loaded: it prints
    // as no correction rather than naming a file that isn't there.
    if (module.empty()) StoreCcChoice(index, std::string(), std::string());
    else StoreCcChoice(index, kColorFilterLibrary, module + ".tli");
    return TRUE;
}
