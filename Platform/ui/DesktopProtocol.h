// The window protocol of the machine's desktop endpoint
// (<root>/run/desktop.sock), beside the tray's (Platform/shell/TrayProtocol.h)
// on the same endpoint. Each process with top-level windows publishes them
// with their controls, and waits there for the actions sent to its windows,
// answering each once it has performed it. Anyone on the machine lists the
// windows of its own user, acts on them and waits for the desktop to change.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ipc/IpcCodec.h"
#include "Platform/ui/UiTypes.h"

inline constexpr const char* kDesktopServiceName = "desktop";
// The class of the window an open popup menu is, as the desktop lists it:
// its controls are the menu's items, its handle 0 (it is chosen from through the tray).
inline constexpr std::u16string_view kMenuWindowClass = u"#32768";

// Numbered after the tray's requests, which share the endpoint.
enum class DesktopRequest : uint16_t {
    // From a process with windows.
    ePublishWindows = 7,     // PublishedWindows -> u32 error: the sender's windows, replacing what it published before
    eNextWindowAction = 8,   // empty -> WindowAction: waits until an action is sent to the sender's windows
    eWindowActionDone = 9,   // WindowActionResult -> empty: the answer to an action the sender took
    eOpenedAddress = 10,     // text -> u32 error: a web address the sender opened through the shell
    // From anyone; only the windows of the caller's own user answer.
    eListWindows = 11,       // empty -> WindowListing
    eActOnWindow = 12,       // WindowAction -> WindowActionResult: waits until the owner has performed it
    eWaitForChange = 13,     // u64 generation, u32 wait ms -> u64 generation: waits until it is another
    eListOpenedAddresses = 14,  // empty -> OpenedAddressRecord list, oldest first
};

struct ControlRecord {
    uint64_t handle = 0;
    uint64_t parent = 0;  // 0: the window itself
    int32_t id = 0;
    std::u16string className;
    std::u16string text;
    bool shown = false;
    bool enabled = false;
    RECT rect{};          // in the window's client coordinates
    int32_t check = -1;   // BST_ state of a check box or radio button; -1 for others
    std::vector<std::u16string> items;
    std::vector<int32_t> selected;
    std::vector<int32_t> images;  // a list view's: the image each item was last drawn with, -1 none yet
};

struct WindowRecord {
    uint64_t handle = 0;
    uint64_t owner = 0;
    std::u16string className;
    std::u16string title;
    bool shown = false;    // visible and not minimized
    bool enabled = false;
    RECT rect{};           // screen coordinates, frame included
    RECT client{};         // screen coordinates
    // The process's count of windows brought to the front when this one
    // last was (shown or activated); 0 when it never was. A window whose
    // count rose since it was last published goes to the desktop's top.
    uint64_t activated = 0;
    std::vector<ControlRecord> controls;  // every descendant, in tree order
};

// What one process publishes: its program file's name and its top-level
// windows, the front one first.
struct PublishedWindows {
    std::u16string program;
    std::vector<WindowRecord> windows;
};

struct ListedWindow {
    uint32_t pid = 0;
    std::u16string program;
    bool foreground = false;
    WindowRecord window;
};

// The desktop's windows, the top of the z-order first, and the count of
// changes that brought them there.
struct WindowListing {
    uint64_t generation = 0;
    std::vector<ListedWindow> windows;
};

struct KeyStroke {
    uint16_t virtualKey = 0;
    bool up = false;
};

enum class WindowActionKind : uint8_t {
    eStop = 0,      // to an owner: its connection is closing
    eDescribe,      // -> ListedWindow with items and check states
    eClick,         // control
    eSetText,       // control, text
    eType,          // control, text
    eChoose,        // control, index, flag: keep the other selected items
    eCheck,         // control, flag: checked
    eKeys,          // keys; window 0: the desktop's foreground window
    eClose,
    ePicture,       // -> WindowPicture of the client area
    eWaitForIdle,   // waitMs
};
inline constexpr uint8_t kLastWindowActionKind = static_cast<uint8_t>(WindowActionKind::eWaitForIdle);

struct WindowAction {
    uint64_t serial = 0;  // set by the endpoint; 0 from a tool
    WindowActionKind kind = WindowActionKind::eStop;
    uint64_t window = 0;
    int32_t control = 0;
    int32_t index = 0;
    bool flag = false;
    uint32_t waitMs = 0;
    std::u16string text;
    std::vector<KeyStroke> keys;
};

struct WindowActionResult {
    uint64_t serial = 0;
    uint32_t status = 0;
    std::vector<uint8_t> payload;  // the action's answer, when it has one
};

// A window's client area as its process drew it: rows top-down, 0xAARRGGBB.
struct WindowPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;
};

struct OpenedAddressRecord {
    uint32_t pid = 0;
    std::u16string address;
};

void Encode(IpcWriter& w, const ControlRecord& r);
bool Decode(IpcReader& r, ControlRecord& out);
void Encode(IpcWriter& w, const WindowRecord& r);
bool Decode(IpcReader& r, WindowRecord& out);
void Encode(IpcWriter& w, const PublishedWindows& r);
bool Decode(IpcReader& r, PublishedWindows& out);
void Encode(IpcWriter& w, const ListedWindow& r);
// The same from its parts, for a listing encoded from what the desktop holds.
void EncodeListedWindow(IpcWriter& w, uint32_t pid, std::u16string_view program, bool foreground,
                        const WindowRecord& window);
bool Decode(IpcReader& r, ListedWindow& out);
void Encode(IpcWriter& w, const WindowListing& r);
bool Decode(IpcReader& r, WindowListing& out);
void Encode(IpcWriter& w, const KeyStroke& r);
bool Decode(IpcReader& r, KeyStroke& out);
void Encode(IpcWriter& w, const WindowAction& r);
bool Decode(IpcReader& r, WindowAction& out);
void Encode(IpcWriter& w, const WindowActionResult& r);
bool Decode(IpcReader& r, WindowActionResult& out);
void Encode(IpcWriter& w, const WindowPicture& r);
bool Decode(IpcReader& r, WindowPicture& out);
void Encode(IpcWriter& w, const OpenedAddressRecord& r);
bool Decode(IpcReader& r, OpenedAddressRecord& out);

// The largest window picture: its pixels fit in one message.
inline constexpr uint32_t kMaxPictureSide = 1400;

// What one process may publish of its windows at a time, generous for the
// programs that run here (a handful of windows of at most a few hundred
// controls; a folder of photos listed by name). A publish over any of them
// is refused with ERROR_NOT_ENOUGH_QUOTA and what the process published
// before stays. Each bounds the memory a published item costs the desktop.
inline constexpr size_t kMaxPublishedWindows = 256;
inline constexpr size_t kMaxPublishedControls = 8192;      // of all its windows together
inline constexpr size_t kMaxPublishedItems = 65536;        // list, combo box and tab items of all controls
inline constexpr size_t kMaxPublishedTextLength = 32768;   // UTF-16 units of one title, control text or item
inline constexpr size_t kMaxPublishedTextTotal = 2u << 20; // UTF-16 units of all its texts together
// The longest web address a process may tell the desktop it opened.
inline constexpr size_t kMaxOpenedAddressLength = 4096;

// Whether `published` keeps within the limits above.
bool WithinPublishLimits(const PublishedWindows& published);
