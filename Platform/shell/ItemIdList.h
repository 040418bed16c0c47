// Item identifier lists of the shell's namespace. The namespace is the
// machine ("Computer", the empty list) with its drives and their folders
// below it; an item names one file-system object by its full path. Lists
// are allocated with CoTaskMemAlloc: the caller frees them with
// CoTaskMemFree (or ILFree).
#pragma once

#include <string>

#include "Platform/base/WinError.h"
#include "Platform/base/WinTypes.h"

struct SHITEMID {
    USHORT cb;  // size of the item with this field; 0 ends the list
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using SFGAOF = ULONG;

// Parses a path ("C:\Photos", "E:", a relative path against the current
// folder) into a new list. HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when
// nothing is there, E_INVALIDARG for an empty or null name; `*list` is null
// on failure. `bindContext` and the attributes are not used (`*attributesOut`
// is cleared when given).
HRESULT WINAPI SHParseDisplayName(LPCWSTR name, void* bindContext, PIDLIST_ABSOLUTE* list, SFGAOF attributesIn,
                                  SFGAOF* attributesOut);

// Copies the file-system path of `list` into `path` (MAX_PATH characters);
// FALSE (and "") for the machine itself, a null or malformed list.
BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);

// Frees a list made by the shell (null does nothing).
void WINAPI ILFree(PIDLIST_ABSOLUTE list);

// For the shell itself: a new list for `path` ("" for the machine), and the
// path a list names (nothing for the machine or a malformed list).
PIDLIST_ABSOLUTE MakeItemIdList(const std::u16string& path);
bool ItemIdListPath(PCIDLIST_ABSOLUTE list, std::u16string& path);
