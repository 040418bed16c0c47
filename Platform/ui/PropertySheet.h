// Property sheets: a dialog with a tab for each page and the OK, Cancel and
// Apply buttons. Pages are child dialogs built from their templates when
// first shown; the sheet tells them through WM_NOTIFY when they are
// activated (PSN_SETACTIVE), left (PSN_KILLACTIVE), applied (PSN_APPLY) or
// cancelled (PSN_RESET), and a page tells the sheet with PSM_CHANGED that it
// holds changes, which enables Apply.
//
// With PSH_WIZARD the sheet is a wizard instead: no tabs, and the Back,
// Next (or Finish) and Cancel buttons, which a page sets with
// PSM_SETWIZBUTTONS. Next and Back ask the page (PSN_WIZNEXT, PSN_WIZBACK;
// -1 stays), leave it (PSN_KILLACTIVE) and activate the page beside it; a
// page that answers -1 to PSN_SETACTIVE is passed over in the direction of
// travel. Finish asks the page (PSN_WIZFINISH; non-zero stays) and ends the
// sheet with ID_WIZFINISH.
//
// Page templates are DialogTemplate descriptions (PSP_DLGINDIRECT) or
// resource names of the page's module; a page's caption names its tab
// unless PSP_USETITLE gives another title.
#pragma once

#include "Platform/ui/DialogTemplate.h"
#include "Platform/ui/UiTypes.h"

// The header of every WM_NOTIFY.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;  // PSN_APPLY: TRUE when OK (not Apply) was pressed
};
using LPPSHNOTIFY = PSHNOTIFY*;

using HPROPSHEETPAGE = struct _PSP*;

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT(CALLBACK*)(HWND hwnd, UINT message, PROPSHEETPAGEW* page);

struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;  // PSP_*
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        const DialogTemplate* pResource;  // with PSP_DLGINDIRECT
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;  // with PSP_USETITLE
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;  // with PSP_USECALLBACK
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

constexpr DWORD PSP_DEFAULT = 0x00000000;
constexpr DWORD PSP_DLGINDIRECT = 0x00000001;
constexpr DWORD PSP_USEHICON = 0x00000002;
constexpr DWORD PSP_USEICONID = 0x00000004;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_HASHELP = 0x00000020;
constexpr DWORD PSP_USEREFPARENT = 0x00000040;
constexpr DWORD PSP_USECALLBACK = 0x00000080;
constexpr DWORD PSP_PREMATURE = 0x00000400;

// Page callback messages.
constexpr UINT PSPCB_ADDREF = 0;
constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;

using PFNPROPSHEETCALLBACK = int(CALLBACK*)(HWND sheet, UINT message, LPARAM lParam);

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;  // PSH_*
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    UINT nPages;
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEW ppsp;  // with PSH_PROPSHEETPAGE
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
};
using LPPROPSHEETHEADERW = PROPSHEETHEADERW*;
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

constexpr DWORD PSH_DEFAULT = 0x00000000;
constexpr DWORD PSH_PROPTITLE = 0x00000001;  // the caption reads "<caption> Properties"
constexpr DWORD PSH_USEHICON = 0x00000002;
constexpr DWORD PSH_USEICONID = 0x00000004;
constexpr DWORD PSH_PROPSHEETPAGE = 0x00000008;
constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_USECALLBACK = 0x00000100;
constexpr DWORD PSH_MODELESS = 0x00000400;

// Sheet callback messages.
constexpr UINT PSCB_INITIALIZED = 1;

// Messages to the sheet.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;   // wParam index, or lParam the page's handle
constexpr UINT PSM_REMOVEPAGE = WM_USER + 102;
constexpr UINT PSM_ADDPAGE = WM_USER + 103;
constexpr UINT PSM_CHANGED = WM_USER + 104;     // wParam the page's window
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;   // wParam the page's window
constexpr UINT PSM_APPLY = WM_USER + 110;
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;  // lParam PSWIZB_*
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_HWNDTOINDEX = WM_USER + 129;
constexpr UINT PSM_INDEXTOHWND = WM_USER + 130;

// PSM_SETWIZBUTTONS
constexpr DWORD PSWIZB_BACK = 0x00000001;
constexpr DWORD PSWIZB_NEXT = 0x00000002;
constexpr DWORD PSWIZB_FINISH = 0x00000004;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x00000008;

// PSM_PRESSBUTTON
constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;

// Notifications to the pages (WM_NOTIFY, code in NMHDR).
constexpr UINT PSN_FIRST = 0u - 200u;
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr UINT PSN_WIZBACK = PSN_FIRST - 6;
constexpr UINT PSN_WIZNEXT = PSN_FIRST - 7;
constexpr UINT PSN_WIZFINISH = PSN_FIRST - 8;
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;

// A page's answers (through DWLP_MSGRESULT).
constexpr LONG_PTR PSNRET_NOERROR = 0;
constexpr LONG_PTR PSNRET_INVALID = 1;
constexpr LONG_PTR PSNRET_INVALID_NOCHANGEPAGE = 2;

// The sheet's own controls.
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int IDC_SHEET_TABS = 0x3020;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;

// A page's copy, held by the sheet that gets it. Null with
// ERROR_INVALID_PARAMETER for a page without a template or dialog procedure.
HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);

// Modal: runs the sheet until OK (answers 1) or Cancel and the close box
// (answers 0), a wizard until Finish (answers ID_WIZFINISH) or Cancel (0),
// or until EndDialog is called on the sheet (answers what it was given);
// -1 when it cannot be made. PSH_MODELESS: answers the sheet's
// window at once; the caller's loop runs it, and PropertySheetClosed tells
// when it is done. The pages given by handle belong to the sheet from then on.
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header);

// For a modeless sheet: true once OK or Cancel has ended it (then the caller
// destroys it), with `result` 1 or 0.
bool PropertySheetClosed(HWND sheet, INT_PTR* result);
