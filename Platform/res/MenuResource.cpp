// Menu records of the resource packs: writing and checked reading.
#include "Platform/res/MenuResource.h"

#include "Platform/res/ByteReader.h"
#include "Platform/ui/Menu.h"

namespace {

// These are the only flag bits an item may carry. Both directions refuse any other bit.
constexpr UINT kKnownFlags = MF_POPUP | MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT;

// `total` is shared by reference through the recursion and counts items at every level. It is
// added before any item is written, so a list that breaks kMaxMenuItems fails at once. The top
// level is depth 1, so with kMaxMenuDepth 8 the ninth nesting level is refused.
bool EncodeItems(ByteWriter& w, const std::vector<MenuTemplateItem>& items, int depth, size_t& total) {
    total += items.size();
    if (depth > kMaxMenuDepth || total > kMaxMenuItems) return false;
    w.U16(static_cast<uint16_t>(items.size()));
    for (const auto& item : items) {
        // After this check the two 16-bit casts below lose no bits.
        if ((item.flags & ~kKnownFlags) || item.id > 0xFFFF) return false;
        // The decoder reads children only after an MF_POPUP item. Children written under any other
        // item would be read as the next items, so they are refused here.
        if (!(item.flags & MF_POPUP) && !item.items.empty()) return false;
        w.U16(static_cast<uint16_t>(item.flags));
        w.U16(static_cast<uint16_t>(item.id));
        if (!w.CountedText(item.text)) return false;
        // A submenu's items are written directly after its text, depth first. This is the same
        // point at which DecodeItems recurses.
        if ((item.flags & MF_POPUP) && !EncodeItems(w, item.items, depth + 1, total)) return false;
    }
    return true;
}

bool DecodeItems(ByteReader& r, std::vector<MenuTemplateItem>& items, int depth, size_t& total, std::string& error) {
    auto count = r.U16();
    if (!count) {
        error = "menu record is truncated";
        return false;
    }
    // The claimed count is added before any item is read. For example, a count of 2000 fails here
    // at once instead of after 1024 reads.
    total += *count;
    if (depth > kMaxMenuDepth || total > kMaxMenuItems) {
        error = "menu record is nested too deep or has too many items";
        return false;
    }
    for (uint16_t i = 0; i < *count; ++i) {
        auto flags = r.U16();
        auto id = r.U16();
        auto text = r.CountedText();
        if (!flags || !id || !text) {
            error = "menu record is truncated";
            return false;
        }
        // The id is not checked against the flags. Only unknown flag bits are refused.
        if (*flags & ~kKnownFlags) {
            error = "menu record has an unknown item flag";
            return false;
        }
        // The item is built before the recursion so the submenu's items fill item.items. It is
        // pushed only after they have all read.
        MenuTemplateItem item{*flags, *id, std::move(*text), {}};
        if ((item.flags & MF_POPUP) && !DecodeItems(r, item.items, depth + 1, total, error)) return false;
        items.push_back(std::move(item));
    }
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeMenuResource(const MenuTemplate& menu) {
    ByteWriter w;
    w.U16(kMenuRecordVersion);
    size_t total = 0;
    if (!EncodeItems(w, menu.items, 1, total)) return std::nullopt;
    return w.Take();
}

std::optional<MenuTemplate> DecodeMenuResource(std::span<const uint8_t> bytes, std::string* error) {
    std::string why;
    ByteReader r(bytes);
    MenuTemplate menu;
    auto version = r.U16();
    size_t total = 0;
    // DecodeItems sets `why` on each path that returns false. After that, `why` is empty exactly
    // when the record was whole and ended on its last item.
    if (!version) why = "menu record is truncated";
    else if (*version != kMenuRecordVersion) why = "menu record has an unknown version";
    else if (DecodeItems(r, menu.items, 1, total, why) && !r.AtEnd()) why = "menu record has bytes after its items";
    if (why.empty()) return menu;
    if (error) *error = why;
    return std::nullopt;
}
