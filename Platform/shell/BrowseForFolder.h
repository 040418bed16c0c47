// SHBrowseForFolderW: a modal dialog of the window layer over the machine's
// drives and folders. It shows one folder at a time: its subfolders in a
// list view (at the machine itself: the drives). The user selects an item
// and opens it, goes up a level, and ends with OK or Cancel; OK chooses the
// selected item, or the folder shown when nothing is selected. With a root,
// the dialog starts there and never goes above it, so only the root and
// folders inside it can be chosen. A test (or a simulated user) finds it by
// its caption and drives it with the automation calls.
#pragma once

#include "Platform/shell/ItemIdList.h"
#include "Platform/ui/UiTypes.h"

// Flags. Only file-system folders exist in this namespace, and there is no
// network to stay out of, so both are always in effect.
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;

using BFFCALLBACK = int(CALLBACK*)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;  // null: the whole machine
    LPWSTR pszDisplayName;       // out, MAX_PATH: the chosen folder's name; may be null
    LPCWSTR lpszTitle;           // the text above the list
    UINT ulFlags;
    BFFCALLBACK lpfn;  // not called
    LPARAM lParam;
    int iImage;  // out: always 0 (folders have one picture)
};
using LPBROWSEINFOW = BROWSEINFOW*;

// The dialog's caption and controls.
inline constexpr char16_t kBrowseForFolderCaption[] = u"Browse for Folder";
constexpr int kBrowseTitleId = 0x3742;    // the title text
constexpr int kBrowseFolderId = 0x3743;   // the folder shown ("Computer" at the top)
constexpr int kBrowseListId = 0x3741;     // the list of its subfolders or drives
constexpr int kBrowseOpenId = 0x3744;     // opens the selected item
constexpr int kBrowseUpId = 0x3745;       // goes to the folder above (never above the root)
inline constexpr char16_t kBrowseComputerName[] = u"Computer";

// The chosen folder as a new list (free it with CoTaskMemFree), or null when
// cancelled or when the dialog could not be made.
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW info);
