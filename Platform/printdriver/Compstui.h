// The common property sheet UI as a printer driver and its UI plug-ins use
// it: a sheet is built from COMPROPSHEETUI blocks (option items plus dialog
// pages), each added through the sheet's function (pfnComPropSheet), and the
// sheet tells each block's callback when its page is activated, left or
// applied. PROPSHEETUI_INFO carries the driver's requests to a plug-in's
// DocumentPropertySheets / DevicePropertySheets.
//
// Structures holding pointers are laid out by the compiler; no size of one
// is a fixed number, so cbSize fields take sizeof.
#pragma once

#include "Platform/base/WinTypes.h"
#include "Platform/ui/UiTypes.h"

// --- Option items: the tree of driver settings a sheet shows. ---

struct OPTPARAM {
    WORD cbSize;
    BYTE Flags;
    BYTE Style;
    LPWSTR pData;
    ULONG_PTR IconID;
    LPARAM lParam;
    ULONG_PTR dwReserved[2];
};
using POPTPARAM = OPTPARAM*;

struct OPTTYPE {
    WORD cbSize;
    BYTE Type;  // TVOT_*
    BYTE Flags;
    WORD Count;  // OPTPARAMs at pOptParam
    WORD BegCtrlID;
    POPTPARAM pOptParam;
    WORD Style;
    WORD wReserved[3];
    ULONG_PTR dwReserved[3];
};
using POPTTYPE = OPTTYPE*;

struct OPTITEM {
    WORD cbSize;
    BYTE Level;
    BYTE DlgPageIdx;
    DWORD Flags;  // OPTIF_*
    ULONG_PTR UserData;
    LPWSTR pName;
    union {
        LONG Sel;
        LPWSTR pSel;
    };
    LPVOID pExtChkBox;
    POPTTYPE pOptType;
    DWORD HelpIndex;
    BYTE DMPubID;  // DMPUB_*
    BYTE UserItemID;
    WORD wReserved;
    LPVOID pOIExt;
    ULONG_PTR dwReserved[3];
};
using POPTITEM = OPTITEM*;

// OPTTYPE::Type
constexpr BYTE TVOT_2STATES = 0;
constexpr BYTE TVOT_3STATES = 1;
constexpr BYTE TVOT_UDARROW = 2;
constexpr BYTE TVOT_TRACKBAR = 3;
constexpr BYTE TVOT_SCROLLBAR = 4;
constexpr BYTE TVOT_LISTBOX = 5;
constexpr BYTE TVOT_COMBOBOX = 6;
constexpr BYTE TVOT_EDITBOX = 7;
constexpr BYTE TVOT_PUSHBUTTON = 8;
constexpr BYTE TVOT_CHKBOX = 9;

// OPTITEM::Flags
constexpr DWORD OPTIF_COLLAPSE = 0x00000001;
constexpr DWORD OPTIF_HIDE = 0x00000002;
constexpr DWORD OPTIF_CALLBACK = 0x00000004;
constexpr DWORD OPTIF_CHANGED = 0x00000008;
constexpr DWORD OPTIF_CHANGEONCE = 0x00000010;
constexpr DWORD OPTIF_DISABLED = 0x00000020;
constexpr DWORD OPTIF_ECB_CHECKED = 0x00000040;
constexpr DWORD OPTIF_EXT_HIDE = 0x00000080;
constexpr DWORD OPTIF_EXT_DISABLED = 0x00000100;

// OPTITEM::DMPubID: which public DEVMODE setting a driver item edits.
constexpr BYTE DMPUB_NONE = 0;
constexpr BYTE DMPUB_ORIENTATION = 1;
constexpr BYTE DMPUB_SCALE = 2;
constexpr BYTE DMPUB_COPIES_COLLATE = 3;
constexpr BYTE DMPUB_DEFSOURCE = 4;
constexpr BYTE DMPUB_PRINTQUALITY = 5;
constexpr BYTE DMPUB_COLOR = 6;
constexpr BYTE DMPUB_DUPLEX = 7;
constexpr BYTE DMPUB_TTOPTION = 8;
constexpr BYTE DMPUB_FORMNAME = 9;
constexpr BYTE DMPUB_ICMMETHOD = 10;
constexpr BYTE DMPUB_ICMINTENT = 11;
constexpr BYTE DMPUB_MEDIATYPE = 12;
constexpr BYTE DMPUB_DITHERTYPE = 13;
constexpr BYTE DMPUB_OUTPUTBIN = 14;
constexpr BYTE DMPUB_QUALITY = 15;
constexpr BYTE DMPUB_NUP = 16;
constexpr BYTE DMPUB_PAGEORDER = 17;

// --- Dialog pages. ---

struct DLGPAGE {
    WORD cbSize;
    WORD Flags;  // DPF_*
    DLGPROC DlgProc;
    LPWSTR pTabName;  // empty or null: the template's caption names the tab
    ULONG_PTR IconID;
    union {
        WORD DlgTemplateID;    // a template of the caller's module
        HANDLE hDlgTemplate;   // with DPF_USE_HDLGTEMPLATE: a loaded RT_DIALOG resource
    };
};
using PDLGPAGE = DLGPAGE*;

constexpr WORD DPF_ICONID_AS_HICON = 0x0001;
constexpr WORD DPF_USE_HDLGTEMPLATE = 0x0002;

// --- Callbacks of a COMPROPSHEETUI. ---

struct CPSUICBPARAM {
    WORD cbSize;
    WORD Reason;  // CPSUICB_REASON_*
    HWND hDlg;    // the page's dialog
    POPTITEM pOptItem;
    WORD cOptItem;
    WORD Flags;
    POPTITEM pCurItem;  // the item the reason concerns
    union {
        LONG OldSel;
        LPWSTR pOldSel;
    };
    ULONG_PTR UserData;  // COMPROPSHEETUI::UserData
    ULONG_PTR Result;
};
using PCPSUICBPARAM = CPSUICBPARAM*;

using _CPSUICALLBACK = LONG(CALLBACK*)(PCPSUICBPARAM pCPSUICBParam);

constexpr WORD CPSUICB_REASON_SEL_CHANGED = 0;
constexpr WORD CPSUICB_REASON_PUSHBUTTON = 1;
constexpr WORD CPSUICB_REASON_ECB_CHANGED = 2;
constexpr WORD CPSUICB_REASON_DLGPROC = 3;
constexpr WORD CPSUICB_REASON_UNDO_CHANGES = 4;
constexpr WORD CPSUICB_REASON_EXTPUSH = 5;
constexpr WORD CPSUICB_REASON_APPLYNOW = 6;
constexpr WORD CPSUICB_REASON_OPTITEM_SETFOCUS = 7;
constexpr WORD CPSUICB_REASON_ITEMS_REVERTED = 8;
constexpr WORD CPSUICB_REASON_ABOUT = 9;
constexpr WORD CPSUICB_REASON_SETACTIVE = 10;
constexpr WORD CPSUICB_REASON_KILLACTIVE = 11;

constexpr LONG CPSUICB_ACTION_NONE = 0;
constexpr LONG CPSUICB_ACTION_OPTIF_CHANGED = 1;
constexpr LONG CPSUICB_ACTION_REINIT_ITEMS = 2;
constexpr LONG CPSUICB_ACTION_NO_APPLY_EXIT = 3;
constexpr LONG CPSUICB_ACTION_ITEMS_APPLIED = 4;

// --- One block of a sheet: its option items and its dialog pages. ---

struct COMPROPSHEETUI {
    WORD cbSize;
    WORD Flags;  // CPSUIF_*
    HINSTANCE hInstCaller;
    LPWSTR pCallerName;
    ULONG_PTR UserData;  // handed back in every CPSUICBPARAM
    LPWSTR pHelpFile;
    _CPSUICALLBACK pfnCallBack;
    POPTITEM pOptItem;
    PDLGPAGE pDlgPage;
    WORD cOptItem;
    WORD cDlgPage;
    ULONG_PTR IconID;
    LPWSTR pOptItemName;
    WORD CallerVersion;
    WORD OptItemVersion;
    ULONG_PTR dwReserved[4];
};
using PCOMPROPSHEETUI = COMPROPSHEETUI*;

constexpr WORD CPSUIF_UPDATE_PERMISSION = 0x0001;
constexpr WORD CPSUIF_ICONID_AS_HICON = 0x0002;
constexpr WORD CPSUIF_ABOUT_CALLBACK = 0x0004;

// An icon of the common property sheet UI's own.
constexpr ULONG_PTR IDI_CPSUI_PRINTER = 64062;

// --- The sheet's function. ---

using PFNCOMPROPSHEET = LONG_PTR(CALLBACK*)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

// Adds a COMPROPSHEETUI (lParam1) as pages of the sheet; lParam2 points to
// a result word. Answers the new pages' handle (> 0), or <= 0 on failure.
constexpr UINT CPSFUNC_ADD_PCOMPROPSHEETUIW = 3;
// Sets the result of a page (lParam1, its handle) to lParam2 (CPSUI_*).
constexpr UINT CPSFUNC_SET_RESULT = 9;

constexpr LONG_PTR CPSUI_CANCEL = 0;
constexpr LONG_PTR CPSUI_OK = 1;

// --- The driver's requests to a plug-in's sheet entries. ---

struct PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;  // PROPSHEETUI_INFO_VERSION
    WORD Flags;
    WORD Reason;   // PROPSHEETUI_REASON_*
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;  // the OEMUIPSPARAM of the sheet
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;

constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;

constexpr WORD PROPSHEETUI_REASON_INIT = 0;
constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
constexpr WORD PROPSHEETUI_REASON_GET_ICON = 4;
constexpr WORD PROPSHEETUI_REASON_BEFORE_INIT = 5;

// lParam of PROPSHEETUI_REASON_SET_RESULT.
struct SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;  // CPSUI_OK or CPSUI_CANCEL
};
using PSETRESULT_INFO = SETRESULT_INFO*;
