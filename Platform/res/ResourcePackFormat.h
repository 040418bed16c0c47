// The resource pack file: the language packs (QRNR_Enu.DLL and its siblings)
// and a program's own resources keep the Windows file names, but their bytes
// are this container, read as data and never run.
//
// Layout, all numbers little-endian:
//
//   offset  size  field
//   0       4     magic "QRES"
//   4       2     format version (kPackVersion)
//   6       2     header size in bytes (16)
//   8       4     number of entries N (at most kMaxEntries)
//   12      4     file size in bytes (the whole file, checked)
//   16      16*N  directory, one entry per resource:
//                   +0  u16 type (RT_BITMAP 2, RT_ICON 3, RT_MENU 4, RT_DIALOG 5,
//                       RT_STRING 6, RT_RCDATA 10, or any other number)
//                   +2  u16 number (the resource id; for RT_STRING the
//                       block number, see below)
//                   +4  u32 payload offset (a multiple of 4)
//                   +8  u32 payload size
//                   +12 u32 reserved, 0
//   ...           payloads, each starting at its offset; the space between
//                 them is zero padding.
//
// Rules a reader enforces: the directory is sorted by (type, number) with no
// repeats; payloads lie inside the file, in directory order, without
// overlapping; every payload of a known type decodes:
//   RT_STRING  a block of 16 texts, each a u16 count of UTF-16 units and the
//              units; block b holds the strings (b-1)*16 to (b-1)*16+15
//              (Windows' string-table grouping, so the numbers match);
//              blocks are numbered 1 to 4096; an empty text is an absent
//              string;
//   RT_BITMAP  a packed DIB (BITMAPINFOHEADER, colour table, pixels) whose
//              pixels are all there;
//   RT_ICON    a packed 32-bit DIB (BGRA with alpha), same rule;
//   RT_DIALOG  a dialog record (DialogResource.h);
//   RT_MENU    a menu record (MenuResource.h).
// Other types are raw bytes.
//
// Version 1 is the first version. A reader refuses any other version, so a
// later layout change bumps the number.
#pragma once

#include <cstdint>

namespace respack {

inline constexpr uint8_t kPackMagic[4] = {'Q', 'R', 'E', 'S'};
inline constexpr uint16_t kPackVersion = 1;
inline constexpr uint16_t kHeaderSize = 16;
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kMaxEntries = 65536;
inline constexpr uint32_t kPayloadAlignment = 4;
// Packs are small; anything larger is not one of ours.
inline constexpr uint32_t kMaxPackSize = 64u << 20;

inline constexpr uint16_t kTypeBitmap = 2;
inline constexpr uint16_t kTypeIcon = 3;
inline constexpr uint16_t kTypeMenu = 4;
inline constexpr uint16_t kTypeDialog = 5;
inline constexpr uint16_t kTypeString = 6;
inline constexpr uint16_t kTypeRcData = 10;
inline constexpr uint16_t kTypeManifest = 24;

inline constexpr uint32_t kStringsPerBlock = 16;
inline constexpr uint32_t kMaxStringBlock = 4096;

}  // namespace respack
