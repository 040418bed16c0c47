// The version block of a program (the RT_VERSION resource): a tree of
// nodes, each
//   u16 total length (the node with its children), u16 value length,
//   u16 type (0 binary: the value length counts bytes; 1 text: it counts
//   UTF-16 units), the key (UTF-16, terminated), zero padding to a multiple
//   of 4 from the block's start, the value, padding to 4, the children.
// The root's key is "VS_VERSION_INFO" and its value the fixed file info; its
// children "StringFileInfo" (string tables by "<lang><codepage>", each with
// named texts) and "VarFileInfo" ("Translation": the language and code-page
// pairs). The bytes come from other programs' files: every read is checked
// against the block's bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct VersionValue {
    size_t offset = 0;       // of the value, from the block's start
    size_t bytes = 0;        // its size in bytes
    uint16_t length = 0;     // the node's value length (bytes, or UTF-16 units for text)
    bool text = false;
};

// Whether `block` is one whole, well-formed tree: the root's length fits in
// the bytes and every node lies inside its parent.
bool IsValidVersionBlock(std::span<const uint8_t> block);

// The value at `path` ("\" for the root's, "\StringFileInfo\040904b0\ProductName";
// keys match without regard to ASCII case) in a block IsValidVersionBlock
// accepts; nullopt when there is no such node.
std::optional<VersionValue> FindVersionValue(std::span<const uint8_t> block, std::u16string_view path);

// The root node's total length, read from its first two bytes (0 when there are fewer).
size_t VersionBlockLength(std::span<const uint8_t> block);
