// The common property sheet UI: blocks to pages, page notifications to the
// blocks' callbacks.
#include "Machine/uihost/CommonPropertySheet.h"

#include <cstring>
#include <type_traits>

#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/res/PackResourceProvider.h"
#include "Platform/ui/WinUser.h"

namespace {

// Set by the constructor and cleared by the destructor; ComPropSheet refuses a handle whose sheet
// does not hold it.
constexpr uint32_t kSheetMagic = 0x43505355;  // "CPSU"
constexpr WCHAR kCarrierProp[] = u"CommonPropertySheetPage";

// A sheet's handle is the sheet's own address.
CommonPropertySheet* FromHandle(HANDLE handle) {
    auto* sheet = static_cast<CommonPropertySheet*>(handle);
    return sheet;
}

}  // namespace

// A page as the property sheet carries it: its PROPSHEETPAGEW, and behind
// it (within dwSize, so the sheet copies it along) where it came from.
struct CommonPropertySheet::PageCarrier {
    // psp comes first, so the pointer to the sheet's copy of the PROPSHEETPAGEW, passed in
    // WM_INITDIALOG, is also the carrier's address.
    PROPSHEETPAGEW psp;
    CommonPropertySheet* sheet;
    size_t block;
    DLGPAGE page;
};
// The sheet copies the carrier as bytes, so what it holds must be trivially copyable.
static_assert(std::is_trivially_copyable_v<PROPSHEETPAGEW> && std::is_trivially_copyable_v<DLGPAGE>);

CommonPropertySheet::CommonPropertySheet() : m_magic(kSheetMagic) {}

// Clearing the magic makes later ComPropSheet calls with this handle fail with
// ERROR_INVALID_HANDLE. Pages never handed to Run are destroyed here.
CommonPropertySheet::~CommonPropertySheet() {
    m_magic = 0;
    for (HPROPSHEETPAGE page : m_ownPages) DestroyPropertySheetPage(page);
}

// The callback entry point: it adds a block, or records a set-result pair for later reading. Any
// other function fails with ERROR_NOT_SUPPORTED and returns 0.
LONG_PTR CALLBACK CommonPropertySheet::ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
    CommonPropertySheet* sheet = FromHandle(handle);
    if (!sheet || sheet->m_magic != kSheetMagic) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (function) {
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
        return sheet->Add(reinterpret_cast<const COMPROPSHEETUI*>(lParam1), reinterpret_cast<DWORD*>(lParam2));
    case CPSFUNC_SET_RESULT: {
        std::lock_guard guard(sheet->m_lock);
        sheet->m_setResults.push_back(SetResult{lParam1, lParam2});
        return 1;
    }
    default:
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
}

// Refuses a null or short structure, or a count without its array, with -1. Otherwise it stores
// the block and returns the block count, so the first block gives 1, with result set to the
// block's page count.
LONG_PTR CommonPropertySheet::Add(const COMPROPSHEETUI* ui, DWORD* result) {
    if (!ui || ui->cbSize < sizeof(COMPROPSHEETUI) || (ui->cDlgPage && !ui->pDlgPage) ||
        (ui->cOptItem && !ui->pOptItem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        if (result) *result = 0;
        return -1;
    }
    auto block = std::make_unique<Block>();
    block->ui = *ui;
    // The block's pages are read now; the caller's DLGPAGEs need not last.
    block->pages.assign(ui->pDlgPage, ui->pDlgPage + ui->cDlgPage);
    // Only the page array is copied; pOptItem still points at the caller's items, which Call and
    // BlockItems read.
    block->ui.pDlgPage = nullptr;
    std::lock_guard guard(m_lock);
    m_blocks.push_back(std::move(block));
    if (result) *result = ui->cDlgPage;
    return static_cast<LONG_PTR>(m_blocks.size());
}

// A null page is ignored.
void CommonPropertySheet::AddOwnPage(HPROPSHEETPAGE page) {
    if (page) m_ownPages.push_back(page);
}

// block must be a valid index. The callback runs without the lock and gets the whole item array,
// with the first item as current; its action is recorded after it returns.
LONG CommonPropertySheet::Call(size_t block, HWND page, WORD reason) {
    const COMPROPSHEETUI& ui = m_blocks[block]->ui;
    if (!ui.pfnCallBack) return CPSUICB_ACTION_NONE;
    CPSUICBPARAM param{};
    param.cbSize = sizeof param;
    param.Reason = reason;
    param.hDlg = page;
    param.pOptItem = ui.pOptItem;
    param.cOptItem = ui.cOptItem;
    param.pCurItem = ui.pOptItem;
    param.UserData = ui.UserData;
    const LONG action = ui.pfnCallBack(&param);
    std::lock_guard guard(m_lock);
    m_callbacks.push_back(Callback{block, reason, action});
    return action;
}

// The carrier arrives as lParam of WM_INITDIALOG and is kept as a window property; messages before
// it find none and get FALSE.
INT_PTR CALLBACK CommonPropertySheet::PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PageCarrier* carrier = nullptr;
    if (message == WM_INITDIALOG) {
        carrier = reinterpret_cast<PageCarrier*>(lParam);
        SetPropW(hwnd, kCarrierProp, carrier);
    } else {
        carrier = static_cast<PageCarrier*>(GetPropW(hwnd, kCarrierProp));
    }
    if (!carrier) return FALSE;
    if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        switch (header->code) {
        case PSN_SETACTIVE: carrier->sheet->Call(carrier->block, hwnd, CPSUICB_REASON_SETACTIVE); break;
        case PSN_KILLACTIVE: carrier->sheet->Call(carrier->block, hwnd, CPSUICB_REASON_KILLACTIVE); break;
        // On apply, the block's callback runs first, then the page's own procedure, whose answer
        // is dropped. A NO_APPLY_EXIT action keeps the page open as invalid.
        case PSN_APPLY: {
            const LONG action = carrier->sheet->Call(carrier->block, hwnd, CPSUICB_REASON_APPLYNOW);
            if (carrier->page.DlgProc) carrier->page.DlgProc(hwnd, message, wParam, lParam);
            SetWindowLongPtrW(hwnd, DWLP_MSGRESULT,
                              action == CPSUICB_ACTION_NO_APPLY_EXIT ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_NOERROR);
            return TRUE;
        }
        default: break;
        }
    }
    // The page's own procedure sees every message, WM_INITDIALOG with the
    // sheet's PROPSHEETPAGEW (whose lParam is the block's UserData).
    const INT_PTR answer = carrier->page.DlgProc ? carrier->page.DlgProc(hwnd, message, wParam, lParam) : FALSE;
    // The property is removed on destroy, so later messages find no carrier.
    if (message == WM_DESTROY) RemovePropW(hwnd, kCarrierProp);
    return answer;
}

// Own pages come first, then each block's pages in order. Returns -1 when there is no page at all,
// else PropertySheetW's result.
INT_PTR CommonPropertySheet::Run(const std::u16string& caption, HWND owner) {
    std::vector<HPROPSHEETPAGE> handles = m_ownPages;
    m_ownPages.clear();  // the sheet owns them now
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const Block& block = *m_blocks[b];
        for (const DLGPAGE& page : block.pages) {
            PageCarrier carrier{};
            PROPSHEETPAGEW& psp = carrier.psp;
            // dwSize covers the whole carrier, so the sheet's copy also holds the sheet, block and
            // page.
            psp.dwSize = sizeof(PageCarrier);
            psp.hInstance = block.ui.hInstCaller;
            psp.pfnDlgProc = &PageProc;
            psp.lParam = static_cast<LPARAM>(block.ui.UserData);
            if (page.pTabName && *page.pTabName) {
                psp.dwFlags |= PSP_USETITLE;
                psp.pszTitle = page.pTabName;
            }
            // A template the caller loaded (the sheet keeps a copy); a page
            // without one is left out.
            std::shared_ptr<const DialogTemplate> dialog;
            if (page.Flags & DPF_USE_HDLGTEMPLATE) {
                dialog = page.hDlgTemplate ? DialogTemplateFromResource(page.hDlgTemplate) : nullptr;
                if (!dialog) continue;
                psp.dwFlags |= PSP_DLGINDIRECT;
                psp.pResource = dialog.get();
            } else {
                psp.pszTemplate = MAKEINTRESOURCEW(page.DlgTemplateID);
            }
            carrier.sheet = this;
            carrier.block = b;
            carrier.page = page;
            // A page that cannot be created is dropped without an error.
            if (HPROPSHEETPAGE handle = CreatePropertySheetPageW(&carrier.psp)) handles.push_back(handle);
        }
    }
    if (handles.empty()) return -1;
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.hwndParent = owner;
    header.pszCaption = caption.c_str();
    header.nPages = static_cast<UINT>(handles.size());
    header.phpage = handles.data();
    return PropertySheetW(&header);
}

// Each accessor returns a copy taken under the lock.
std::vector<CommonPropertySheet::Callback> CommonPropertySheet::Callbacks() const {
    std::lock_guard guard(m_lock);
    return m_callbacks;
}

std::vector<CommonPropertySheet::SetResult> CommonPropertySheet::SetResults() const {
    std::lock_guard guard(m_lock);
    return m_setResults;
}

size_t CommonPropertySheet::BlockCount() const {
    std::lock_guard guard(m_lock);
    return m_blocks.size();
}

// An out-of-range block gives no items; the items come from the caller's array.
std::vector<OPTITEM> CommonPropertySheet::BlockItems(size_t block) const {
    std::lock_guard guard(m_lock);
    if (block >= m_blocks.size()) return {};
    const COMPROPSHEETUI& ui = m_blocks[block]->ui;
    return ui.pOptItem ? std::vector<OPTITEM>(ui.pOptItem, ui.pOptItem + ui.cOptItem) : std::vector<OPTITEM>();
}
