// The page frame: dialog procedure, sheet callback and the pictures a page shows.
#include "Windows/UIPlugin/PropertyPage.h"

#include <exception>

#include "Platform/gdi/Gdi.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/WinUser.h"

PropertyPage::~PropertyPage() {
    // A page that goes while its dialog is still shown leaves the dialog
    // without a page rather than with a dangling one.
    if (m_hwnd) RemovePropW(m_hwnd, kWndObjectNamePointer);
    ReleasePictures();
}

BOOL PropertyPage::OnApply() { return TRUE; }

INT_PTR PropertyPage::DlgProc(UINT, WPARAM, LPARAM) { return 0; }

PropertyPage* PropertyPage::FromWindow(HWND hwnd) {
    return hwnd ? static_cast<PropertyPage*>(GetPropW(hwnd, kWndObjectNamePointer)) : nullptr;
}

INT_PTR CALLBACK PropertyPage::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        const auto* data = sheetPage ? reinterpret_cast<const PageUserData*>(sheetPage->lParam) : nullptr;
        if (data && data->page) {
            data->page->m_hwnd = hwnd;
            SetPropW(hwnd, kWndObjectNamePointer, data->page);
        }
    } else if (message == WM_DESTROY) {
        if (PropertyPage* page = FromWindow(hwnd)) {
            page->OnWindowGone();
            page->ReleasePictures();
            page->m_hwnd = nullptr;
        }
        RemovePropW(hwnd, kWndObjectNamePointer);
        return 0;
    }
    PropertyPage* page = FromWindow(hwnd);
    if (!page) return 0;
    // A page handler that fails leaves the message unanswered rather than
    // unwinding through the sheet.
    try {
        return page->DlgProc(message, wParam, lParam);
    } catch (const std::exception&) {
        return 0;
    }
}

LONG CALLBACK PropertyPage::SheetCallback(PCPSUICBPARAM param) {
    if (!param) return CPSUICB_ACTION_NONE;
    auto* data = reinterpret_cast<PageUserData*>(param->UserData);
    PropertyPage* page = data ? data->page : nullptr;
    if (!page) return CPSUICB_ACTION_NONE;
    try {
        switch (param->Reason) {
        case CPSUICB_REASON_APPLYNOW:
            page->OnApply();
            if (data->pfnComPropSheet)
                data->pfnComPropSheet(data->hComPropSheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(data->hPage),
                                      CPSUI_OK);
            return CPSUICB_ACTION_NONE;
        case CPSUICB_REASON_SETACTIVE:
            // The document's settings follow the page as the user moves
            // between pages; the printer's settings change only when the
            // user applies them, so that Cancel leaves them as they were.
            if (page->OnDocumentSheet()) page->OnApply();
            if (param->pCurItem) param->pCurItem->Flags |= OPTIF_CHANGED;
            return CPSUICB_ACTION_OPTIF_CHANGED;
        case CPSUICB_REASON_KILLACTIVE:
            if (page->OnDocumentSheet()) page->OnApply();
            return CPSUICB_ACTION_OPTIF_CHANGED;
        default:
            return CPSUICB_ACTION_NONE;
        }
    } catch (const std::exception&) {
        return CPSUICB_ACTION_NONE;
    }
}

void PropertyPage::SetControlBitmap(int control, HBITMAP bitmap) {
    HWND item = m_hwnd ? GetDlgItem(m_hwnd, control) : nullptr;
    if (!item) {
        if (bitmap) DeleteObject(bitmap);
        return;
    }
    // The control hands back what it showed before: a picture of ours or the
    // template's, either one ours to delete now.
    auto previous = reinterpret_cast<HBITMAP>(
        SendMessageW(item, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (previous && previous != bitmap) DeleteObject(previous);
    if (bitmap) m_bitmaps[control] = bitmap;
    else m_bitmaps.erase(control);
}

void PropertyPage::SetControlIcon(int control, HICON icon) {
    HWND item = m_hwnd ? GetDlgItem(m_hwnd, control) : nullptr;
    if (!item) {
        if (icon) DestroyIcon(icon);
        return;
    }
    auto previous = reinterpret_cast<HICON>(SendMessageW(item, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
    if (previous && previous != icon) DestroyIcon(previous);
    if (icon) m_icons[control] = icon;
    else m_icons.erase(control);
}

void PropertyPage::ReleasePictures() {
    for (auto& [control, bitmap] : m_bitmaps) {
        if (m_hwnd)
            if (HWND item = GetDlgItem(m_hwnd, control))
                SendMessageW(item, STM_SETIMAGE, IMAGE_BITMAP, 0);
        DeleteObject(bitmap);
    }
    m_bitmaps.clear();
    for (auto& [control, icon] : m_icons) {
        if (m_hwnd)
            if (HWND item = GetDlgItem(m_hwnd, control)) SendMessageW(item, STM_SETICON, 0, 0);
        DestroyIcon(icon);
    }
    m_icons.clear();
}
