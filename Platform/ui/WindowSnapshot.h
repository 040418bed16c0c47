// This process's windows as the desktop shows them (Platform/ui/DesktopProtocol.h):
// what the window table holds of each top-level window and its controls.
#pragma once

#include <optional>

#include "Platform/ui/DesktopProtocol.h"
#include "Platform/ui/UiTypes.h"

// Every top-level window of the process with its controls, the one brought
// to the front last first, then the newest; items and check states are left
// out. Hub mutex held.
PublishedWindows SnapshotWindowsLocked();

// One window as the snapshot has it, with its controls' items (combo boxes'
// and list views') and check states read from the controls; call on the
// window's own thread. nullopt when the window is gone.
std::optional<WindowRecord> DescribeWindow(HWND hwnd);

// The control with this id among the window's descendants, a shown one
// rather than a hidden one (the pages of a property sheet share ids); null
// when there is none.
HWND FindControlForUser(HWND window, int32_t id);
