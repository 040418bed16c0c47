// The tray protocol of the machine's desktop endpoint (<root>/run/desktop.sock).
// Each process with tray icons publishes its icons (with their pictures) and
// the popup menu it has open, and waits there for the clicks and menu
// choices that others (the machine tool) send to its icons.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Platform/ipc/IpcCodec.h"
#include "Platform/ui/DesktopProtocol.h"

enum class TrayRequest : uint16_t {
    ePublish = 1,     // TrayState -> u32 error: the sender's whole tray, replacing what it published before
    eNextAction = 2,  // empty -> TrayAction: waits until an action is sent to the sender's tray
    eList = 3,        // empty -> TrayListing list: every tray published by the caller's own user
    eClick = 4,       // TrayClick -> u32 error: a click on a published icon
    eWaitMenu = 5,    // u32 wait ms -> u32 error: waits until a published tray has a menu open
    eChoose = 6,      // u32 item id -> u32 error: chooses the item of the open menu
};
static_assert(static_cast<uint16_t>(TrayRequest::eChoose) < static_cast<uint16_t>(DesktopRequest::ePublishWindows),
              "the windows' requests follow the tray's on the desktop endpoint");

struct TrayIconRecord {
    uint64_t owner = 0;  // the icon's window
    uint32_t id = 0;
    std::u16string tip;
    uint32_t width = 0;  // the picture; 0 x 0 when the icon has none
    uint32_t height = 0;
    std::vector<uint32_t> argb;  // rows top-down, 0xAARRGGBB
};

struct TrayMenuItemRecord {
    uint32_t id = 0;
    uint32_t flags = 0;
    std::u16string text;
};

struct TrayState {
    std::vector<TrayIconRecord> icons;
    bool menuOpen = false;
    uint64_t menuOwner = 0;
    std::vector<TrayMenuItemRecord> menuItems;
};

// A published tray as the service lists it.
struct TrayListing {
    uint32_t pid = 0;
    TrayState state;
};

struct TrayClick {
    uint32_t pid = 0;
    uint64_t owner = 0;
    uint32_t id = 0;
    uint32_t mouseMessage = 0;
};

// What one process may publish of its tray, generous for the programs that
// run here (one icon, a menu of a few items); a publish over any of them is
// refused with ERROR_NOT_ENOUGH_QUOTA and what it published before stays.
inline constexpr size_t kMaxTrayIcons = 16;
inline constexpr size_t kMaxTrayMenuItems = 256;
inline constexpr size_t kMaxTrayTextLength = 512;  // UTF-16 units of a tip or a menu item's text

// Whether `state` keeps within the limits above.
bool WithinTrayLimits(const TrayState& state);

struct TrayAction {
    // eDismiss closes the open menu without a choice, as a click elsewhere or Escape does.
    enum Kind : uint8_t { eStop = 0, eClick = 1, eChoose = 2, eDismiss = 3 };
    uint8_t kind = eStop;
    uint64_t owner = 0;
    uint32_t id = 0;            // the icon, or the menu item chosen
    uint32_t mouseMessage = 0;  // a click's mouse message
};

void Encode(IpcWriter& w, const TrayIconRecord& r);
bool Decode(IpcReader& r, TrayIconRecord& out);
void Encode(IpcWriter& w, const TrayMenuItemRecord& r);
bool Decode(IpcReader& r, TrayMenuItemRecord& out);
void Encode(IpcWriter& w, const TrayState& r);
bool Decode(IpcReader& r, TrayState& out);
void Encode(IpcWriter& w, const TrayListing& r);
bool Decode(IpcReader& r, TrayListing& out);
void Encode(IpcWriter& w, const TrayClick& r);
bool Decode(IpcReader& r, TrayClick& out);
void Encode(IpcWriter& w, const TrayAction& r);
bool Decode(IpcReader& r, TrayAction& out);
