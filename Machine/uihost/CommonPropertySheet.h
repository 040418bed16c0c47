// The common property sheet UI of the machine: what a printer driver and its
// UI plug-ins build their sheets with. Callers add COMPROPSHEETUI blocks
// through the sheet's function (CPSFUNC_ADD_PCOMPROPSHEETUIW); each block's
// dialog pages become pages of one property sheet, and the block's callback
// hears when its page is activated (CPSUICB_REASON_SETACTIVE), left
// (KILLACTIVE) and applied (APPLYNOW). The results pages set
// (CPSFUNC_SET_RESULT) and the callbacks' answers are kept for tests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/printdriver/Compstui.h"
#include "Platform/ui/PropertySheet.h"

class CommonPropertySheet {
public:
    CommonPropertySheet();
    ~CommonPropertySheet();
    CommonPropertySheet(const CommonPropertySheet&) = delete;
    CommonPropertySheet& operator=(const CommonPropertySheet&) = delete;

    // The sheet's handle and function, as PROPSHEETUI_INFO hands them on.
    HANDLE Handle() { return this; }
    static LONG_PTR CALLBACK ComPropSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2);

    // A page of the caller's own, shown before the blocks' pages.
    void AddOwnPage(HPROPSHEETPAGE page);

    // Runs the sheet modally on this thread: 1 when it ended with OK, 0 when
    // cancelled, -1 when it has no page to show.
    INT_PTR Run(const std::u16string& caption, HWND owner);

    struct Callback {
        size_t block;
        WORD reason;
        LONG action;
    };
    struct SetResult {
        LPARAM page;
        LPARAM result;
    };
    std::vector<Callback> Callbacks() const;
    std::vector<SetResult> SetResults() const;
    size_t BlockCount() const;
    // The option items of a block, as the caller gave them.
    std::vector<OPTITEM> BlockItems(size_t block) const;

private:
    struct Block {
        COMPROPSHEETUI ui{};
        std::vector<DLGPAGE> pages;
    };
    struct PageCarrier;

    LONG_PTR Add(const COMPROPSHEETUI* ui, DWORD* result);
    static INT_PTR CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LONG Call(size_t block, HWND page, WORD reason);

    mutable std::mutex m_lock;  // the records; the blocks change on the sheet's thread only
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::vector<HPROPSHEETPAGE> m_ownPages;
    std::vector<Callback> m_callbacks;
    std::vector<SetResult> m_setResults;
    uint32_t m_magic;
};
