// Builds resource pack bytes (ResourcePackFormat.h): the pack tool writes the
// language packs with it, and tests write small packs of their own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Platform/res/DialogResource.h"
#include "Platform/res/MenuResource.h"

class ResourcePackWriter {
public:
    // Each adder replaces an earlier resource of the same type and number.
    void AddRaw(uint16_t type, uint16_t id, std::span<const uint8_t> bytes);
    // A string number 0..65535; an empty text removes the string.
    void AddString(uint16_t number, std::u16string_view text);
    // A packed DIB, or a BMP file whose file header is dropped.
    bool AddBitmap(uint16_t id, std::span<const uint8_t> bmpOrDib);
    bool AddIcon(uint16_t id, std::span<const uint8_t> bmpOrDib);
    bool AddDialog(uint16_t id, const DialogResource& dialog);
    bool AddMenu(uint16_t id, const MenuTemplate& menu);

    // The pack's bytes; nullopt when a string is too long for its count or
    // the pack would break a limit of the format. The writer does not check
    // bitmap contents: a reader refuses a pack with a bad one.
    std::optional<std::vector<uint8_t>> Build() const;

private:
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> m_resources;
    std::map<uint16_t, std::u16string> m_strings;
};

// The packed DIB of a BMP file (the bytes after the 14-byte file header,
// with the pixels moved right behind the colour table), or the bytes as they
// are when they do not start with "BM". Nullopt for a truncated file.
std::optional<std::vector<uint8_t>> PackedDibFromBmp(std::span<const uint8_t> bytes);
