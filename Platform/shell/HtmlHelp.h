// HTML Help without a viewer: HtmlHelpW checks that the help file is there
// and records the request (owner, full path, command, data) instead of
// opening a window, so programs behave as with a viewer and tests can see
// what would have opened.
#pragma once

#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/ui/UiTypes.h"

constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_DISPLAY_TOC = 0x0001;
constexpr UINT HH_DISPLAY_INDEX = 0x0002;
constexpr UINT HH_DISPLAY_SEARCH = 0x0003;
constexpr UINT HH_HELP_CONTEXT = 0x000F;
constexpr UINT HH_CLOSE_ALL = 0x0012;

// For a help file given by its full path ("C:\...\QRNH_Enu.chm") that
// exists, records the request and returns a non-null handle that stands for
// the help window (it names no window of the window layer). Returns null,
// and records the request as not opened, for a missing file or a name that
// is not a full path: help is never looked for along a search path.
// HH_CLOSE_ALL is recorded and returns null, as there is nothing to close.
HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

struct HtmlHelpRequest {
    HWND caller = nullptr;
    std::u16string file;
    UINT command = 0;
    DWORD_PTR data = 0;
    bool opened = false;
};

// The requests of this process, oldest first.
std::vector<HtmlHelpRequest> RecordedHtmlHelpRequests();
void ClearRecordedHtmlHelpRequests();
