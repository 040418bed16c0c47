// Builds version blocks (VersionBlock.h): a program's version resource, for
// the packs beside programs and for tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct VersionStringTable {
    std::u16string key;  // "<lang><codepage>" in hexadecimal, as "040904b0"
    std::vector<std::pair<std::u16string, std::u16string>> strings;  // name, text
};

struct VersionInfoSpec {
    std::vector<std::pair<uint16_t, uint16_t>> translations;  // language, code page
    std::vector<VersionStringTable> tables;
    bool withVarFileInfo = true;  // false: the block has no translation list at all
};

// The block: root "VS_VERSION_INFO" with a fixed file info value, then
// "StringFileInfo" (when there are tables) and "VarFileInfo".
std::vector<uint8_t> BuildVersionBlock(const VersionInfoSpec& spec);
