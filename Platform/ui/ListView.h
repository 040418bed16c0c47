// The list view control ("SysListView32") in icon view: items with a text
// and a picture of the list's image list, laid out in rows at the icon
// spacing. A picture may be asked for when the item is drawn
// (I_IMAGECALLBACK: the parent answers LVN_GETDISPINFOW). The user selects
// items by clicking (the parent hears NM_CLICK) or with the keyboard (only
// LVN_ITEMCHANGED), and may edit a label (LVN_ENDLABELEDITW: the parent
// accepts the new text with TRUE).
#pragma once

#include <string_view>

#include "Platform/ui/ImageList.h"
#include "Platform/ui/PropertySheet.h"
#include "Platform/ui/UiTypes.h"

inline constexpr std::u16string_view kListViewClass = u"SysListView32";

// Styles.
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_AUTOARRANGE = 0x0100;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_NOLABELWRAP = 0x0080;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;
constexpr DWORD LVS_EX_BORDERSELECT = 0x00008000;

// Image lists of a list view.
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;

// Item fields and states.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr int I_IMAGECALLBACK = -1;
constexpr int LVNI_ALL = 0x0000;
constexpr int LVNI_SELECTED = 0x0002;

struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using LPLVITEMW = LVITEMW*;

// Messages.
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_UPDATE = LVM_FIRST + 42;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_SETICONSPACING = LVM_FIRST + 53;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;

// Notifications (WM_NOTIFY to the parent).
constexpr UINT NM_CLICK = 0u - 2u;
constexpr UINT LVN_FIRST = 0u - 100u;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_ENDLABELEDITW = LVN_FIRST - 76;
constexpr UINT LVN_GETDISPINFOW = LVN_FIRST - 77;

struct NMLVDISPINFOW {
    NMHDR hdr;
    LVITEMW item;
};
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

// What a user does, as the automation layer posts it (Platform/ui/PageAutomation.h):
// a click on item wParam (lParam non-zero: with Ctrl held, which toggles it
// and keeps the others), a selection by keyboard, and a label edit ended.
constexpr UINT LVM_USERCLICK = WM_USER + 0x1C02;
constexpr UINT LVM_USERKEYSELECT = WM_USER + 0x1C03;
constexpr UINT LVM_USERENDEDIT = WM_USER + 0x1C04;  // lParam: the new text (owned by the control), or null for cancel
// What the desktop reads of a list as a person sees it: the image item
// wParam was last drawn with; -1 before it was drawn, or when it is no item.
constexpr UINT LVM_GETSHOWNIMAGE = WM_USER + 0x1C05;

LRESULT CALLBACK ListViewControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
