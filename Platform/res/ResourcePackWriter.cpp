// Writing resource packs.
#include "Platform/res/ResourcePackWriter.h"

#include "Platform/res/ByteReader.h"
#include "Platform/res/ResourcePackFormat.h"

using namespace respack;

void ResourcePackWriter::AddRaw(uint16_t type, uint16_t id, std::span<const uint8_t> bytes) {
    // The (type, id) map key makes a later add replace an earlier one, and iterating the map
    // yields entries sorted by type and then by id, the order a reader requires.
    m_resources[{type, id}] = std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void ResourcePackWriter::AddString(uint16_t number, std::u16string_view text) {
    // Erasing on empty text means no stored string is ever empty.
    if (text.empty())
        m_strings.erase(number);
    else
        m_strings[number] = std::u16string(text);
}

bool ResourcePackWriter::AddBitmap(uint16_t id, std::span<const uint8_t> bmpOrDib) {
    auto dib = PackedDibFromBmp(bmpOrDib);
    // Fails only when PackedDibFromBmp does, that is, for a truncated "BM" file; other bytes are
    // stored without checks.
    if (!dib) return false;
    AddRaw(kTypeBitmap, id, *dib);
    return true;
}

bool ResourcePackWriter::AddIcon(uint16_t id, std::span<const uint8_t> bmpOrDib) {
    auto dib = PackedDibFromBmp(bmpOrDib);
    if (!dib) return false;
    AddRaw(kTypeIcon, id, *dib);
    return true;
}

bool ResourcePackWriter::AddMenu(uint16_t id, const MenuTemplate& menu) {
    auto bytes = EncodeMenuResource(menu);
    if (!bytes) return false;
    AddRaw(kTypeMenu, id, *bytes);
    return true;
}

bool ResourcePackWriter::AddDialog(uint16_t id, const DialogResource& dialog) {
    auto bytes = EncodeDialogResource(dialog);
    if (!bytes) return false;
    AddRaw(kTypeDialog, id, *bytes);
    return true;
}

std::optional<std::vector<uint8_t>> ResourcePackWriter::Build() const {
    // A copy, so Build stays const and repeated calls do not pile up string blocks in m_resources.
    auto all = m_resources;
    // Strings go out in Windows' blocks of 16.
    std::map<uint16_t, std::vector<std::u16string_view>> blocks;
    for (const auto& [number, text] : m_strings) {
        // Block ids start at 1; for example, string 503 goes to block 503 / 16 + 1 = 32, slot 503
        // % 16 = 7.
        auto& block = blocks[static_cast<uint16_t>(number / kStringsPerBlock + 1)];
        // Resizing an existing block to the same size keeps its earlier slots; slots never set
        // stay empty and are written as zero counts.
        block.resize(kStringsPerBlock);
        block[number % kStringsPerBlock] = text;
    }
    for (const auto& [blockId, texts] : blocks) {
        ByteWriter w;
        for (auto text : texts)
            if (!w.CountedText(text)) return std::nullopt;
        all[{kTypeString, blockId}] = w.Take();
    }
    if (all.size() > kMaxEntries) return std::nullopt;

    ByteWriter out;
    out.Bytes(kPackMagic);
    out.U16(kPackVersion);
    out.U16(kHeaderSize);
    out.U32(static_cast<uint32_t>(all.size()));
    out.U32(0);  // file size, patched below
    // Payloads start after the header and the whole directory; 64-bit arithmetic cannot wrap
    // before the kMaxPackSize check.
    uint64_t offset = kHeaderSize + uint64_t(all.size()) * kEntrySize;
    for (const auto& [key, bytes] : all) {
        // Rounds up to the payload alignment, e.g. with an alignment of 4, 37 becomes 40.
        offset = (offset + kPayloadAlignment - 1) / kPayloadAlignment * kPayloadAlignment;
        out.U16(key.first);
        out.U16(key.second);
        out.U32(static_cast<uint32_t>(offset));
        out.U32(static_cast<uint32_t>(bytes.size()));
        out.U32(0);
        offset += bytes.size();
    }
    if (offset > kMaxPackSize) return std::nullopt;
    for (const auto& [key, bytes] : all) {
        // This padding must reproduce the rounding of the first loop, so each payload lands at the
        // offset its directory entry already holds.
        out.PadTo(kPayloadAlignment);
        out.Bytes(bytes);
    }
    auto result = out.Take();
    const auto size = static_cast<uint32_t>(result.size());
    // Patches the little-endian file size at byte 12, known only once every payload is written.
    for (int i = 0; i < 4; ++i) result[12 + i] = static_cast<uint8_t>(size >> (8 * i));
    return result;
}

std::optional<std::vector<uint8_t>> PackedDibFromBmp(std::span<const uint8_t> bytes) {
    constexpr size_t kFileHeader = 14;
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return std::vector<uint8_t>(bytes.begin(), bytes.end());
    ByteReader r(bytes);
    // Skips "BM", the file size and the two reserved words to reach the pixel offset.
    r.Skip(10);
    auto pixelOffset = r.U32();
    auto headerSize = r.U32();
    auto width = r.U32();
    auto height = r.U32();
    auto planes = r.U16();
    auto bitCount = r.U16();
    auto compression = r.U32();
    // Skips the image size and the two resolution fields to reach the colour count.
    r.Skip(12);
    auto colorsUsed = r.U32();
    if (!pixelOffset || !headerSize || !width || !height || !planes || !bitCount || !compression || !colorsUsed)
        return std::nullopt;
    if (*headerSize < 40 || *pixelOffset > bytes.size()) return std::nullopt;
    // The colour table (or the three masks of BI_BITFIELDS) sits between the
    // info header and the pixels; keep exactly what the header says is there.
    size_t table = 0;
    // With 8 bits and a colour count of 0, the table holds 1 << 8 = 256 entries, i.e. 1024 bytes.
    if (*bitCount <= 8) table = 4 * size_t(*colorsUsed ? *colorsUsed : (1u << *bitCount));
    else if (*compression == 3 && *headerSize == 40) table = 12;
    const size_t infoEnd = kFileHeader + *headerSize + table;
    // Anything between the table's end and the pixels is a gap and is dropped: in the test, table
    // end 54 and pixel offset 62 lose 8 bytes.
    if (infoEnd > *pixelOffset) return std::nullopt;
    std::vector<uint8_t> dib(bytes.begin() + kFileHeader, bytes.begin() + static_cast<ptrdiff_t>(infoEnd));
    dib.insert(dib.end(), bytes.begin() + *pixelOffset, bytes.end());
    return dib;
}
