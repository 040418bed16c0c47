// The machine's desktop as another process sees it: every top-level window
// of every program, read and acted on through the desktop endpoint that
// devicesd hosts (<root>/run/desktop.sock), the way a person at the screen
// or a UI test reaches a program. The endpoint hands each action to the
// process that owns the window, which performs it on the window's own thread
// as a user's input would arrive (a click is posted as the control's own
// click, so a modal loop handles it), and draws the window's picture.
//
// Every call answers a Win32 error code: ERROR_SUCCESS; ERROR_ACCESS_DENIED
// when the window belongs to a process of another user;
// ERROR_INVALID_WINDOW_HANDLE when the window (or its process) is gone,
// also when it closes while the action is in flight; ERROR_NOT_FOUND for a
// control or item the window does not have; ERROR_INVALID_STATE for a
// control that is hidden or disabled; ERROR_NOT_SUPPORTED for a control of
// another kind (an item chosen from a button); ERROR_TIMEOUT when a wait ran
// out; ERROR_SERVICE_NOT_ACTIVE when no desktop endpoint answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/shell/TrayProtocol.h"

namespace Desktop {

inline constexpr std::chrono::milliseconds kDefaultWait{30'000};

struct Control {
    uint64_t handle = 0;
    uint64_t parent = 0;  // the control it sits in (a property sheet's page); 0: the window itself
    int32_t id = 0;
    std::u16string className;
    std::u16string text;
    bool shown = false;    // it and every ancestor up to the window are visible
    bool enabled = false;  // it and every ancestor are enabled
    RECT rect{};           // in the window's client coordinates
    int32_t check = -1;    // a check box's or radio button's BST_ state; -1 for other controls
    // A combo box's, list view's or tab control's items (a list view's first
    // column) and the selected ones (a combo box or tab control: its current one).
    std::vector<std::u16string> items;
    std::vector<int32_t> selected;
    // A list view's: the image of its image list each item was last drawn
    // with, as a person sees it; -1 for an item not drawn yet.
    std::vector<int32_t> images;
};

struct Window {
    uint64_t handle = 0;
    uint32_t pid = 0;          // the owner process
    std::u16string program;    // the owner's program file name ("Picferry.exe")
    uint64_t owner = 0;        // the window that owns it (a dialog's parent window); 0: none
    std::u16string className;
    std::u16string title;
    bool shown = false;
    bool enabled = false;
    bool foreground = false;   // the desktop's foreground window: keyboard input goes to it
    RECT rect{};               // screen coordinates, frame included
    RECT client{};             // the client area, screen coordinates
    // Every descendant in tree order; items and check states are filled in
    // by Describe, List leaves them out.
    std::vector<Control> controls;

    // The shown control with this id, else any with it; null when none.
    const Control* Find(int32_t id) const;
};

// Every window of every program of this user, the top of the z-order first;
// an open tray menu above them all, as a window of class kMenuWindowClass
// (handle 0, no title) whose controls are its items.
uint32_t List(std::vector<Window>& windows);
// One window with its controls' items and check states, read on the
// window's own thread.
uint32_t Describe(uint64_t window, Window& described);

// Waits until `condition` holds over the listed windows, looking again after
// every change the desktop hears of; ERROR_TIMEOUT when `wait` runs out.
uint32_t WaitUntil(const std::function<bool(const std::vector<Window>&)>& condition,
                   std::chrono::milliseconds wait = kDefaultWait);
// The newest shown window with this title (and control `id`, when not 0),
// once there is one.
uint32_t WaitForWindow(std::u16string_view title, Window& found, int32_t id = 0,
                       std::chrono::milliseconds wait = kDefaultWait);
// Waits until the window is gone.
uint32_t WaitForClose(uint64_t window, std::chrono::milliseconds wait = kDefaultWait);
// Waits until the window's thread has handled everything in its queue and
// waits for input.
uint32_t WaitForIdle(uint64_t window, std::chrono::milliseconds wait = kDefaultWait);

// Input, as the user gives it. `control` is a control id of the window.
uint32_t Click(uint64_t window, int32_t control);
// Replaces an edit's text (WM_SETTEXT); Type sends one character at a time.
uint32_t SetText(uint64_t window, int32_t control, std::u16string_view text);
uint32_t Type(uint64_t window, int32_t control, std::u16string_view text);
// Picks item `index` of a combo box, list view or tab control as a click on it
// would (the control tells its parent); `add` keeps the other selected
// items of a list that holds several (Ctrl+click).
uint32_t Choose(uint64_t window, int32_t control, int32_t index, bool add = false);
// Clicks a check box until its state is `checked`.
uint32_t Check(uint64_t window, int32_t control, bool checked);
// A key pressed and released on the window; window 0: the foreground window.
uint32_t Key(uint64_t window, WORD virtualKey);
// The window's close box.
uint32_t Close(uint64_t window);

// The window's client area as drawn by its own process, saved as a PNG file.
uint32_t SaveWindowPng(uint64_t window, const std::filesystem::path& png);
// The whole desktop as composed: every shown window at its place, frame and
// title bar included, in z-order, then the tray at the bottom right with the
// menu open in it.
uint32_t SaveScreenPng(const std::filesystem::path& png);

// The trays the programs publish (Platform/shell/TrayProtocol.h), a click
// on an icon (WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK), the menu a
// click opened and the choice of one of its items by command id.
uint32_t ListTrays(std::vector<TrayListing>& trays);
uint32_t ClickTrayIcon(uint32_t pid, uint64_t owner, uint32_t id, uint32_t mouseMessage);
uint32_t WaitForTrayMenu(std::chrono::milliseconds wait = Desktop::kDefaultWait);
uint32_t ChooseTrayMenuItem(uint32_t item);
uint32_t SaveTrayPng(const std::filesystem::path& png);

// The web addresses programs opened through the shell, oldest first.
struct OpenedAddress {
    uint32_t pid = 0;
    std::u16string address;
};
uint32_t OpenedAddresses(std::vector<OpenedAddress>& opened);

// A readable text for an error code this interface answers.
std::string ErrorText(uint32_t error);

}  // namespace Desktop
