// A dialog template as the resource packs carry it: the dialog's frame,
// caption and font, and its controls in tab order, positions and sizes in
// dialog units. The window layer builds dialogs from this description.
//
// Record layout (version 1, little-endian; "text" is a u16 count of UTF-16
// units followed by the units):
//   u16 record version (1)
//   u32 style, u32 extended style
//   i16 x, y, cx, cy
//   u16 menu number (0: none)
//   text caption
//   u16 font point size (0: no font given), u16 font weight, u8 italic (0/1),
//   u8 reserved 0, text font face
//   u16 control count (at most kMaxDialogControls)
//   per control:
//     u32 id, u32 style, u32 extended style
//     i16 x, y, cx, cy
//     text window class ("BUTTON", "STATIC", "COMBOBOX", ...)
//     text title
//     u16 image number (an icon or bitmap resource an SS_ICON / SS_BITMAP
//         static shows; 0: none)
// The record must end exactly after the last control.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct DialogControlResource {
    uint32_t id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    std::u16string windowClass;
    std::u16string title;
    uint16_t imageId = 0;

    bool operator==(const DialogControlResource&) const = default;
};

struct DialogResource {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    uint16_t menuId = 0;
    std::u16string caption;
    uint16_t pointSize = 0;
    uint16_t weight = 0;
    bool italic = false;
    std::u16string faceName;
    std::vector<DialogControlResource> controls;

    bool operator==(const DialogResource&) const = default;
};

inline constexpr uint16_t kDialogRecordVersion = 1;
inline constexpr size_t kMaxDialogControls = 1024;

// The record's bytes; nullopt when a text is too long or there are too many
// controls to be written.
std::optional<std::vector<uint8_t>> EncodeDialogResource(const DialogResource& dialog);

// Reads a record; nullopt (with `error` saying why, when given) for bytes that
// are not a whole, valid record.
std::optional<DialogResource> DecodeDialogResource(std::span<const uint8_t> bytes, std::string* error = nullptr);
