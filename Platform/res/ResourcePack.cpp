// Reading resource packs: every field and payload is checked before the pack
// is handed out.
#include "Platform/res/ResourcePack.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/base/Format.h"
#include "Platform/gdi/Dib.h"
#include "Platform/res/ByteReader.h"
#include "Platform/res/DialogResource.h"
#include "Platform/res/MenuResource.h"
#include "Platform/res/ResourcePackFormat.h"

// Strings are handed out as views into the pack's bytes.
static_assert(std::endian::native == std::endian::little);

namespace {

using namespace respack;

// Labels an entry in error messages as type/number.
std::string Where(uint16_t type, uint16_t id) { return FormatA("resource %u/%u", {type, id}); }

// A string block: exactly 16 counted texts filling the payload.
bool CheckStringBlock(std::span<const uint8_t> data, std::string& error) {
    // Each of the 16 texts is a u16 count followed by that many UTF-16 units, and a zero count is
    // an empty text. The count is missing only when the payload ends before it, and a failed Skip
    // means the units run past the end.
    ByteReader r(data);
    for (uint32_t i = 0; i < kStringsPerBlock; ++i) {
        auto count = r.U16();
        if (!count || !r.Skip(size_t(*count) * 2)) {
            error = "string block is truncated";
            return false;
        }
    }
    if (!r.AtEnd()) {
        error = "string block has bytes after its 16 strings";
        return false;
    }
    return true;
}

bool CheckBitmap(std::span<const uint8_t> data, bool icon, std::string& error) {
    auto dib = Dib::ParsePacked(data);
    if (!dib) {
        error = "bitmap is not a complete packed DIB";
        return false;
    }
    // Icons must have 32 bits per pixel; plain bitmaps may use any depth that Dib::ParsePacked
    // accepts.
    if (icon && dib->BitCount() != 32) {
        error = "icon is not a 32-bit DIB";
        return false;
    }
    return true;
}

bool CheckPayload(const ResourceEntry& e, std::string& error) {
    switch (e.type) {
    case kTypeString:
        // Block b holds strings (b-1)*16 to (b-1)*16+15, so blocks 1 to 4096 cover every 16-bit
        // string number.
        if (e.id == 0 || e.id > kMaxStringBlock) {
            error = "string block number out of range";
            return false;
        }
        return CheckStringBlock(e.data, error);
    case kTypeBitmap:
        return CheckBitmap(e.data, false, error);
    case kTypeIcon:
        return CheckBitmap(e.data, true, error);
    case kTypeDialog:
        return DecodeDialogResource(e.data, &error).has_value();
    case kTypeMenu:
        return DecodeMenuResource(e.data, &error).has_value();
    // Types with no known layout are kept as raw bytes and pass unchecked.
    default:
        return true;
    }
}

}  // namespace

// Checks the header, then each directory entry in order, and only then decodes the payloads, so
// every payload check runs on the final buffer. Any failure returns a result whose pack is null
// and whose error gives the reason.
ResourcePack::ParseResult ResourcePack::Parse(std::vector<uint8_t> bytes) {
    ParseResult result;
    // Moves the result out with only the error set; the pack is still null because it is assigned
    // only at the very end.
    auto fail = [&](std::string why) {
        result.error = std::move(why);
        return std::move(result);
    };

    if (bytes.size() > kMaxPackSize) return fail("file is too large to be a resource pack");
    ByteReader r(bytes);
    // Past this check at least 16 bytes exist, so the header reads below (4 + 2 + 2 + 4 + 4 bytes)
    // cannot fail and are dereferenced unchecked.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kPackMagic, 4) != 0)
        return fail("not a resource pack (no QRES header)");
    r.Skip(4);
    const uint16_t version = *r.U16();
    const uint16_t headerSize = *r.U16();
    const uint32_t count = *r.U32();
    const uint32_t fileSize = *r.U32();
    if (version != kPackVersion) return fail(FormatA("unsupported pack version %u", {version}));
    if (headerSize != kHeaderSize) return fail("bad header size");
    if (fileSize != bytes.size()) return fail(FormatA("file size field says %u bytes, file has %u",
                                                      {fileSize, static_cast<uint64_t>(bytes.size())}));
    if (count > kMaxEntries) return fail("too many entries");
    // Computed in 64 bits. For example, 3 entries end the directory at 16 + 3*16 = 64, so no
    // payload may start before byte 64. Past this check, every directory read in the loop is in
    // range.
    const uint64_t directoryEnd = uint64_t(kHeaderSize) + uint64_t(count) * kEntrySize;
    if (directoryEnd > bytes.size()) return fail("directory runs past the end of the file");

    auto pack = std::shared_ptr<ResourcePack>(new ResourcePack());
    pack->m_entries.reserve(count);
    // Payloads must follow the directory and each other in directory order, so each offset is
    // compared with the end of the previous payload.
    uint64_t previousEnd = directoryEnd;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t type = *r.U16();
        const uint16_t id = *r.U16();
        const uint32_t offset = *r.U32();
        const uint32_t size = *r.U32();
        const uint32_t reserved = *r.U32();
        const std::string where = Where(type, id);
        if (reserved != 0) return fail(where + ": reserved field is not 0");
        if (i > 0) {
            const auto& prev = pack->m_entries.back();
            // Comparing (type, id) pairs with <= rejects both an out-of-order entry and a repeat;
            // Find and HasType depend on this order.
            if (std::pair(type, id) <= std::pair(prev.type, prev.id))
                return fail(where + ": directory is not sorted or repeats an entry");
        }
        if (offset % kPayloadAlignment != 0) return fail(where + ": payload is not aligned");
        // A zero-size payload may sit exactly at previousEnd. For example, after a payload ending
        // at 70, the next offset must be at least 72 to be both aligned and past it.
        if (offset < previousEnd) return fail(where + ": payload overlaps the directory or another payload");
        // Summed in 64 bits so that a large offset plus size cannot wrap below the file size.
        if (uint64_t(offset) + size > bytes.size()) return fail(where + ": payload runs past the end of the file");
        previousEnd = uint64_t(offset) + size;
        pack->m_entries.push_back({type, id, std::span<const uint8_t>(bytes.data() + offset, size)});
    }
    // The spans point into `bytes`; moving the vector keeps its buffer.
    pack->m_bytes = std::move(bytes);
    // The first payload that fails to decode rejects the whole pack.
    for (const auto& e : pack->m_entries) {
        std::string why;
        if (!CheckPayload(e, why)) return fail(Where(e.type, e.id) + ": " + why);
    }
    result.pack = std::move(pack);
    return result;
}

// Binary search over the sorted entries: lower_bound lands on the first entry not less than the
// key, which is a match only if both type and id are equal.
const ResourceEntry* ResourcePack::Find(uint16_t type, uint16_t id) const {
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), std::pair(type, id),
                               [](const ResourceEntry& e, std::pair<uint16_t, uint16_t> key) {
                                   return std::pair(e.type, e.id) < key;
                               });
    if (it == m_entries.end() || it->type != type || it->id != id) return nullptr;
    return &*it;
}

bool ResourcePack::HasType(uint16_t type) const {
    // Entries sort by type first, so the first entry not below type has that type exactly when the
    // pack holds one.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), type,
                               [](const ResourceEntry& e, uint16_t t) { return e.type < t; });
    return it != m_entries.end() && it->type == type;
}

// Judges a handle by its address alone, never reading through it: the address must fall on an
// entry boundary inside m_entries. A pointer one byte past a real entry leaves a remainder and is
// refused.
bool ResourcePack::Owns(const ResourceEntry* entry) const {
    if (!entry || m_entries.empty()) return false;
    // Compared as numbers: a forged handle may point anywhere.
    const auto first = reinterpret_cast<uintptr_t>(m_entries.data());
    const auto at = reinterpret_cast<uintptr_t>(entry);
    if (at < first) return false;
    const uintptr_t offset = at - first;
    return offset % sizeof(ResourceEntry) == 0 && offset / sizeof(ResourceEntry) < m_entries.size();
}

std::optional<std::u16string_view> ResourcePack::String(uint32_t number) const {
    // String numbers are 16 bits, so larger ones are absent. For example, 503 is text 503 % 16 = 7
    // of block 503 / 16 + 1 = 32.
    if (number > 0xFFFF) return std::nullopt;
    const auto* block = Find(kTypeString, static_cast<uint16_t>(number / kStringsPerBlock + 1));
    if (!block) return std::nullopt;
    // The block was checked at parse time, so every count fits.
    const uint8_t* p = block->data.data();
    // Steps over the earlier texts, each taking 2 count bytes plus 2 bytes per unit, with the
    // count read little-endian; every step is an even number of bytes.
    for (uint32_t i = 0; i < number % kStringsPerBlock; ++i) p += 2 + 2 * size_t(p[0] | (p[1] << 8));
    const size_t length = p[0] | (p[1] << 8);
    // An empty text is how a block marks an absent string.
    if (length == 0) return std::nullopt;
    return std::u16string_view(reinterpret_cast<const char16_t*>(p + 2), length);
}
