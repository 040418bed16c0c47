// The window objects behind HWNDs, and the table that maps handles to them.
//
// Every field of a window, and the table itself, is guarded by the hub mutex
// of Platform/base/Clock.h, the same lock that guards the message queues, so
// a thread waiting for messages sees every change of a window it paints. No
// window procedure ever runs with the lock held.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/base/WaitHub.h"
#include "Platform/gdi/Surface.h"
#include "Platform/ui/UiTypes.h"

class MessageQueue;

// State a control keeps beside its window (check state, image, font...).
class ControlData {
public:
    virtual ~ControlData() = default;
};

struct DialogInfo {
    DLGPROC proc = nullptr;
    LONG_PTR msgResult = 0;
    LONG_PTR user = 0;
    bool ended = false;
    INT_PTR result = 0;
    HFONT font = nullptr;
    bool ownsFont = false;
    SIZE baseUnits{8, 16};
    WORD defId = 0;  // none until a template's default button or DM_SETDEFID names one
};

class Window {
public:
    HWND handle = nullptr;
    DWORD thread = 0;
    HWND parent = nullptr;  // children only
    HWND owner = nullptr;   // top-level windows owned by another
    std::vector<HWND> children;  // z-order, top first
    std::u16string className;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    // Screen coordinates for a top-level window, the parent's client
    // coordinates for a child.
    RECT rect{0, 0, 0, 0};
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    std::unique_ptr<DialogInfo> dialog;
    std::vector<std::pair<std::u16string, HANDLE>> props;
    // The part of the client area to repaint (client coordinates), and whether
    // its background is to be erased first.
    RECT update{0, 0, 0, 0};
    bool erase = false;
    // A top-level window's backing store: its client area.
    std::shared_ptr<Surface> surface;
    std::shared_ptr<ControlData> control;
    bool destroying = false;
    bool minimized = false;
    // A top-level window's place in the process's order of windows brought
    // to the front (shown or activated): the higher, the later; 0 never.
    uint64_t activated = 0;

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    // Widths of the frame (and caption) around the client area.
    RECT Insets() const;
    SIZE ClientSize() const;
};

// Table and geometry; every call below expects the hub mutex to be held.
namespace UiCore {

Window* FindWindow(HWND hwnd);
// Handles are unique on the machine: the process id is their upper half.
HWND AddWindow(std::shared_ptr<Window> window);
std::shared_ptr<Window> RemoveWindow(HWND hwnd);
// Top-level windows in creation order.
const std::vector<HWND>& TopLevelWindows();
std::vector<HWND> AllWindows();

Window* RootOf(Window& w);
bool IsVisibleLocked(const Window& w);
// The client area's origin on the screen and on the root's surface.
POINT ClientOriginOnScreen(const Window& w);
POINT ClientOriginOnSurface(const Window& w);
// The client area on the root's surface, cut to its ancestors' client areas.
RECT VisibleClientOnSurface(const Window& w);
// The whole window (frame included) on the root's surface, cut likewise.
RECT VisibleWindowOnSurface(const Window& w);
// Makes or resizes a top-level window's surface to its client size.
void SizeSurface(Window& w);
// Marks the top-level window holding `w` as the one brought to the front last.
void BringToFrontLocked(Window& w);

// Counts the changes of what the desktop shows of the windows (windows made
// and gone, their texts, styles, places and order): whoever changes one of
// those fields tells it here, and only when the value changed.
uint64_t WindowsGenerationLocked();
void WindowsChangedLocked();
// What a wait for that change listens on (Platform/base/WaitHub.h).
WaitKey WindowsChangeKey();

// Adds `r` (client coordinates) to the window's update region and to its
// children's where they lie under it.
void InvalidateLocked(Window& w, const RECT& r, bool erase);

// Tells automation waits that the windows' state changed. Threads blocked
// for their messages are not woken by it: what they wait for wakes their
// queue (WakeQueue; a window that needs painting wakes its thread's).
void Notify();
// Wakes the thread blocked for the messages of `queue` (null: none) and
// tells automation waits; hub mutex held.
void WakeQueue(MessageQueue* queue);

}  // namespace UiCore
