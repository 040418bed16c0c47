// A resource pack read into memory and checked whole (ResourcePackFormat.h):
// resources by type and number, and the string table by string number.
// Once parsed a pack never changes, so views into it stay valid for as long
// as the pack lives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ResourceEntry {
    uint16_t type = 0;
    uint16_t id = 0;
    std::span<const uint8_t> data;
};

class ResourcePack {
public:
    struct ParseResult {
        std::shared_ptr<const ResourcePack> pack;  // null when the bytes are not a valid pack
        std::string error;                         // why not, for people and tools
    };

    // Checks every rule of the format; a pack that breaks one is refused as a
    // whole, so nothing read from an accepted pack needs checking again.
    static ParseResult Parse(std::vector<uint8_t> bytes);

    // The resource of that type and number, or null.
    const ResourceEntry* Find(uint16_t type, uint16_t id) const;
    // Whether the pack holds any resource of that type.
    bool HasType(uint16_t type) const;
    // Whether `entry` is one of this pack's entries (a handle check).
    bool Owns(const ResourceEntry* entry) const;

    // The text of a string number; nullopt for an absent (or empty) string.
    // The view points into the pack: the text carries no terminator.
    std::optional<std::u16string_view> String(uint32_t number) const;

    const std::vector<ResourceEntry>& Entries() const { return m_entries; }
    size_t SizeInBytes() const { return m_bytes.size(); }

    ResourcePack(const ResourcePack&) = delete;
    ResourcePack& operator=(const ResourcePack&) = delete;

private:
    ResourcePack() = default;

    std::vector<uint8_t> m_bytes;
    std::vector<ResourceEntry> m_entries;  // sorted by (type, id)
};
