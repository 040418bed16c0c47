// Adding the plug-in's pages to the driver's sheets.
#include "Windows/UIPlugin/PageSet.h"

#include <optional>

#include "Common/Headers/ResourceDLL.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/printdriver/Heap.h"
#include "Windows/UIPlugin/PluginModule.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

namespace {

// Static arrays, so the pointers the sheet structures keep stay valid after AddPage returns; every
// page shares them.
WCHAR g_itemName[] = u"Item";
WCHAR g_noName[] = u"";

// Reported as both the caller version and the option-item version of each added page.
constexpr WORD kPluginVersion = 0x0100;
// Stored in the second OPTPARAM as the upper bound of each page's up-down option.
constexpr LONG kUpDownHighest = 100;

}  // namespace

PageSet::PageSet() : m_statusPage(std::make_unique<StatusPage>()), m_colorPage(std::make_unique<ColorPage>()) {}

// Destroys the colour page before the status page.
PageSet::~PageSet() {
    m_colorPage.reset();
    m_statusPage.reset();
}

// Both pages keep the same parameter block.
void PageSet::SetUiParam(POEMUIPSPARAM param) {
    m_colorPage->SetUiParam(param);
    m_statusPage->SetUiParam(param);
}

LONG PageSet::DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    return PropertySheets(info, lParam, Sheet::eDocument);
}

LONG PageSet::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    return PropertySheets(info, lParam, Sheet::ePrinter);
}

// Version and pointer are checked before any reason, failing with ERROR_INVALID_PARAMETER; the
// document sheet answers 0 and the printer sheet 1 for INIT and for any reason without a case of
// its own.
LONG PageSet::PropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam, Sheet sheet) {
    if (!info || info->Version != PROPSHEETUI_INFO_VERSION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    const ULONG_PTR otherResult = sheet == Sheet::eDocument ? 0 : 1;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        auto* param = reinterpret_cast<POEMUIPSPARAM>(info->lParamInit);
        if (!param || !info->pfnComPropSheet) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return E_FAIL;
        }
        LONG last = 0;
        // Colour page first, then status; a page AddPage drops leaves last unchanged, so INIT
        // returns the sheet's answer for the last page added, or 0 when none was. Example: answers
        // 1 and 2 give 2; with the status page dropped, 1.
        for (PropertyPage* page : {static_cast<PropertyPage*>(m_colorPage.get()),
                                   static_cast<PropertyPage*>(m_statusPage.get())})
            if (auto added = AddPage(info, param, *page, sheet)) last = *added;
        // Runs even when no page was added.
        SetUiParam(param);
        info->Result = otherResult;
        return last;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
    case PROPSHEETUI_REASON_DESTROY:
        // Both sheets report 1 here.
        info->Result = 1;
        return 0;
    case PROPSHEETUI_REASON_SET_RESULT: {
        // The sheet's result; a call without one changes nothing.
        if (const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam))
            info->Result = static_cast<ULONG_PTR>(result->Result);
        return 0;
    }
    case PROPSHEETUI_REASON_GET_ICON:
        info->Result = 0;
        return 0;
    default:
        info->Result = otherResult;
        return 0;
    }
}

std::optional<LONG> PageSet::AddPage(PPROPSHEETUI_INFO info, POEMUIPSPARAM param, PropertyPage& page, Sheet sheet) {
    // The DLGPAGE belongs to the page object and is reset on each add, so the pointer handed to
    // the sheet outlives this call.
    DLGPAGE& dialog = page.DialogPage();
    dialog = DLGPAGE{};
    dialog.cbSize = sizeof(DLGPAGE);
    dialog.Flags = DPF_USE_HDLGTEMPLATE;
    dialog.DlgProc = &PropertyPage::DialogProc;
    dialog.pTabName = g_noName;
    dialog.IconID = 0;
    {
        // The template stays readable after the pack is closed again.
        ResourceDLL pack;
        // A pack that won't load leaves a null template; the page is still added.
        dialog.hDlgTemplate = pack.Load() ? pack.LoadDialogTemplate(page.GetTemplateId()) : nullptr;
    }

    // Blocks come zero-filled from the OEM heap; if either the user data or the item can't be had,
    // the page is left out and nullopt is returned.
    auto* data = static_cast<PageUserData*>(HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY, sizeof(PageUserData)));
    if (!data) return std::nullopt;
    auto* item = static_cast<OPTITEM*>(HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY, sizeof(OPTITEM)));
    if (!item) return std::nullopt;
    item->cbSize = sizeof(OPTITEM);
    item->Level = 1;
    item->Flags = OPTIF_COLLAPSE;
    item->pName = g_itemName;
    item->DMPubID = DMPUB_NONE;
    // Only the colour page on the document sheet with a private block starts at that block's
    // dwCcIndex, so 3 gives Sel 3; every other case selects 0.
    const bool colourOnDocument = &page == m_colorPage.get() && sheet == Sheet::eDocument && param->pOEMDM;
    item->Sel = colourOnDocument ? static_cast<LONG>(static_cast<const PrivateDevmode*>(param->pOEMDM)->dwCcIndex) : 0;
    auto* type = static_cast<OPTTYPE*>(HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY, sizeof(OPTTYPE)));
    // The parameter pair is tried only once the type exists; if either is missing the item has no
    // option type, yet the page is still added.
    auto* params = type ? static_cast<OPTPARAM*>(HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY, 2 * sizeof(OPTPARAM)))
                        : nullptr;
    if (type && params) {
        type->cbSize = sizeof(OPTTYPE);
        type->Type = TVOT_UDARROW;
        type->Count = 2;
        type->pOptParam = params;
        params[0].cbSize = sizeof(OPTPARAM);
        params[1].cbSize = sizeof(OPTPARAM);
        params[1].IconID = 0;
        params[1].lParam = kUpDownHighest;
        item->pOptType = type;
    }

    // Everything SheetCallback later needs travels in this block through UserData; hPage starts
    // null.
    data->hComPropSheet = info->hComPropSheet;
    data->hPage = nullptr;
    data->pOemUiParam = param;
    data->pfnComPropSheet = info->pfnComPropSheet;
    data->pOptItem = item;
    data->page = &page;

    COMPROPSHEETUI sheetUi{};
    sheetUi.cbSize = sizeof(COMPROPSHEETUI);
    sheetUi.Flags = CPSUIF_UPDATE_PERMISSION;
    sheetUi.hInstCaller = ModuleInstance();
    sheetUi.pCallerName = g_noName;
    sheetUi.UserData = reinterpret_cast<ULONG_PTR>(data);
    sheetUi.pHelpFile = nullptr;
    sheetUi.pfnCallBack = &PropertyPage::SheetCallback;
    sheetUi.pOptItem = item;
    sheetUi.pDlgPage = &dialog;
    sheetUi.cOptItem = 1;
    sheetUi.cDlgPage = 1;
    sheetUi.IconID = IDI_CPSUI_PRINTER;
    sheetUi.pOptItemName = g_itemName;
    sheetUi.CallerVersion = kPluginVersion;
    sheetUi.OptItemVersion = kPluginVersion;

    // Receives the sheet's output value, which is not read; the function's return becomes this
    // page's answer to PropertySheets.
    DWORD result = 0;
    return static_cast<LONG>(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                   reinterpret_cast<LPARAM>(&sheetUi), reinterpret_cast<LPARAM>(&result)));
}
