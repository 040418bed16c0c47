// The spooler service's change-notification messages (types 40-59): a
// watch on a printer or the print server, a wait for its next change, and
// the changes collected since the last look. Both ends include this file;
// payloads use the checked codec of Platform/ipc.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/ipc/IpcCodec.h"

enum class ChangeMessage : uint16_t {
    eFindFirstChange = 40,
    eWaitChange = 41,
    eFindNextChange = 42,
    eFindCloseChange = 43,
};

constexpr bool IsChangeMessage(uint16_t type) { return type >= 40 && type <= 59; }

// Watches one session may hold, and fields one watch may ask for.
constexpr size_t kMaxWatchesPerSession = 256;
constexpr size_t kMaxWatchedFields = 32;
// Printers whose changes a watch keeps between two looks; beyond that the
// information is marked discarded and the caller should look again.
constexpr size_t kMaxPendingPrinters = 64;

// FindFirstPrinterChangeNotification: the printer (or print-server) handle,
// the change bits to watch, and the printer fields to report.
struct FindFirstChangeRequest {
    uint64_t handle = 0;
    DWORD filter = 0;
    std::vector<uint16_t> fields;

    bool operator==(const FindFirstChangeRequest&) const = default;
};
struct WatchReply {
    DWORD error = 0;
    uint64_t watch = 0;

    bool operator==(const WatchReply&) const = default;
};

// eWaitChange (blocks until the watch has a change, is closed, or its
// session ends), eFindCloseChange.
struct WatchRequest {
    uint64_t watch = 0;

    bool operator==(const WatchRequest&) const = default;
};
struct WatchErrorReply {
    DWORD error = 0;

    bool operator==(const WatchErrorReply&) const = default;
};

// One entry of the information: a printer field as text, bytes (a DEVMODE)
// or a number, for the printer `id` names.
struct ChangeEntry {
    uint16_t type = 0;
    uint16_t field = 0;
    DWORD id = 0;
    bool isData = false;        // text or bytes in `data`; else the two numbers
    DWORD numbers[2] = {0, 0};
    std::vector<uint8_t> data;  // text: UTF-16 units with their terminating zero

    bool operator==(const ChangeEntry&) const = default;
};

// What changed since the last look: the change bits, then one group of
// entries per changed printer (oldest change first), in the order of the
// watch's fields.
struct FindNextChangeReply {
    DWORD error = 0;
    DWORD change = 0;
    DWORD flags = 0;   // PRINTER_NOTIFY_INFO_DISCARDED when changes were dropped
    std::vector<ChangeEntry> entries;

    bool operator==(const FindNextChangeReply&) const = default;
};

void Encode(IpcWriter& w, const FindFirstChangeRequest& m);
void Encode(IpcWriter& w, const WatchReply& m);
void Encode(IpcWriter& w, const WatchRequest& m);
void Encode(IpcWriter& w, const WatchErrorReply& m);
void Encode(IpcWriter& w, const ChangeEntry& m);
void Encode(IpcWriter& w, const FindNextChangeReply& m);

bool Decode(IpcReader& r, FindFirstChangeRequest& m);
bool Decode(IpcReader& r, WatchReply& m);
bool Decode(IpcReader& r, WatchRequest& m);
bool Decode(IpcReader& r, WatchErrorReply& m);
bool Decode(IpcReader& r, ChangeEntry& m);
bool Decode(IpcReader& r, FindNextChangeReply& m);
