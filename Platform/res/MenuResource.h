// A menu as the resource packs carry it (the window layer's MenuTemplate).
//
// Record layout (version 1, little-endian; "text" is a u16 count of UTF-16
// units followed by the units):
//   u16 record version (1)
//   items
// where items are a u16 count (at most kMaxMenuItems in the whole record)
// and per item:
//   u16 flags (MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED,
//       MF_DEFAULT; no other bit)
//   u16 command id (0 for a submenu or a separator)
//   text
//   with MF_POPUP: the submenu's items, nested at most kMaxMenuDepth deep
// The record must end exactly after the last item.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/ui/MenuTemplate.h"

inline constexpr uint16_t kMenuRecordVersion = 1;
inline constexpr size_t kMaxMenuItems = 1024;
inline constexpr int kMaxMenuDepth = 8;

// The record's bytes; nullopt when the menu breaks a limit of the layout.
std::optional<std::vector<uint8_t>> EncodeMenuResource(const MenuTemplate& menu);

// Reads a record; nullopt (with `error` saying why, when given) for bytes
// that are not a whole, valid record.
std::optional<MenuTemplate> DecodeMenuResource(std::span<const uint8_t> bytes, std::string* error = nullptr);
