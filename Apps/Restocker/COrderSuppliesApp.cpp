// The supplies ordering program's start.
#include "Apps/Restocker/COrderSuppliesApp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Apps/Restocker/OrderUrl.h"
#include "Apps/Restocker/PhoneList.h"
#include "Apps/Restocker/QueryPrinterSupplies.h"
#include "Common/Headers/LocalizedHelp.h"
#include "Platform/base/WinError.h"
#include "Platform/spooler/Winspool.h"

namespace {

struct GatheredSupplies {
    std::string unitCode;
    std::string remainingText;
    uint16_t remaining = 0;
    std::string capacityText;
    uint16_t capacity = 0;
};

// The first local printer, in the spooler's order, whose model is known;
// a failing spooler gives no printers.
void SearchPrinters(GatheredSupplies& s) {
    DWORD needed = 0;
    DWORD count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return;
    auto buffer = std::make_unique<BYTE[]>(needed);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.get(), needed, &needed, &count)) return;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
    for (DWORD i = 0; i < count; ++i) {
        if (printers[i].pPrinterName && QueryPrinterSupplies(printers[i].pPrinterName, s.unitCode, s.remainingText,
                                                             s.remaining, s.capacityText, s.capacity))
            return;
    }
}

}  // namespace

BOOL COrderSuppliesApp::OnCmdMsg(UINT id) {
    if (id != ID_HELP) return FALSE;
    OnHelp();
    return TRUE;
}

BOOL COrderSuppliesApp::InitInstance() {
    Enable3dControls();
    SetDialogBkColor(RGB(255, 255, 255), RGB(0, 0, 0));

    // Each stage that fails leaves what it gathered; the dialog opens anyway.
    GatheredSupplies supplies;
    try {
        SearchPrinters(supplies);
    } catch (...) {
    }
    std::vector<std::u16string> phoneEntries;
    try {
        PhoneList().CopyTo(phoneEntries);
    } catch (...) {
    }
    std::u16string address;
    BuildOrderUrl(supplies.unitCode, supplies.remainingText, supplies.capacityText, address);

    // F1 in the dialog opens the help of the user's language at the dialog's topic.
    m_helpFilePath = LocalizedHelpFilePath();
    COrderSuppliesDialog dialog(nullptr);
    dialog.SetSupplies(phoneEntries, supplies.remaining, supplies.capacity, address);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
