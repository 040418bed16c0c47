// Menu records: what is written reads back whole, and broken records are refused.
#include <gtest/gtest.h>

#include "Platform/res/MenuResource.h"
#include "Platform/res/ResTestSupport.h"
#include "Platform/res/ResourcePack.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/ui/Menu.h"

namespace {

// A popup holding a default item, a separator and a nested popup. This gives three levels, so the
// recursion runs in both directions.
MenuTemplate TrayMenu() {
    MenuTemplate menu;
    menu.items.push_back(MenuTemplateItem{
        MF_POPUP, 0, u"Tray",
        {MenuTemplateItem{MF_STRING | MF_DEFAULT, 752, u"Statusfenster anzeigen", {}},
         MenuTemplateItem{MF_SEPARATOR, 0, u"", {}},
         MenuTemplateItem{MF_POPUP, 0, u"More", {MenuTemplateItem{MF_GRAYED | MF_CHECKED, 9, u"Inner", {}}}}}});
    return menu;
}

// Compares the sizes first so that indexing `b` stays in range. It then compares each item's
// fields in order and recurses into submenus.
bool SameItems(const std::vector<MenuTemplateItem>& a, const std::vector<MenuTemplateItem>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].flags != b[i].flags || a[i].id != b[i].id || a[i].text != b[i].text || !SameItems(a[i].items, b[i].items))
            return false;
    return true;
}

TEST(MenuResource, ANestedMenuReadsBackAsItWasWritten) {
    auto bytes = EncodeMenuResource(TrayMenu());
    ASSERT_TRUE(bytes);
    std::string error;
    auto menu = DecodeMenuResource(*bytes, &error);
    ASSERT_TRUE(menu) << error;
    EXPECT_TRUE(SameItems(menu->items, TrayMenu().items));
}

TEST(MenuResource, BrokenRecordsAreRefusedWithTheirReason) {
    const auto good = *EncodeMenuResource(TrayMenu());
    auto withTrailing = good;
    withTrailing.push_back(0);
    auto badVersion = good;
    // Byte 0 is the low byte of the little-endian version, so the record now claims version 2.
    badVersion[0] = 2;
    auto badFlag = good;
    // Offset 4 is the first item's flags. It follows the two-byte version at 0 and the two-byte
    // top-level count at 2.
    badFlag[4] = 0x20;  // the first item's flags: a bit no menu item has
    const struct {
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {{}, "truncated"},
        {std::vector<uint8_t>(good.begin(), good.end() - 3), "truncated"},
        {withTrailing, "bytes after"},
        {badVersion, "version"},
        {badFlag, "flag"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeMenuResource(c.bytes, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(MenuResource, LimitsHoldBothWays) {
    // Nine levels of submenus are one too many.
    MenuTemplateItem deepest{MF_STRING, 1, u"x", {}};
    // Eight popup wraps put the innermost item at depth 9. That is one level past kMaxMenuDepth.
    for (int i = 0; i < kMaxMenuDepth; ++i) deepest = MenuTemplateItem{MF_POPUP, 0, u"p", {deepest}};
    EXPECT_FALSE(EncodeMenuResource(MenuTemplate{{deepest}}));
    // A command id must fit the record's 16 bits.
    EXPECT_FALSE(EncodeMenuResource(MenuTemplate{{MenuTemplateItem{MF_STRING, 0x10000, u"x", {}}}}));
    // Items without MF_POPUP hold no items.
    EXPECT_FALSE(EncodeMenuResource(MenuTemplate{{MenuTemplateItem{MF_STRING, 1, u"x", {deepest}}}}));
}

TEST(MenuResource, APackRefusesABrokenMenuAndServesAGoodOne) {
    ResourcePackWriter writer;
    // Builds a pack from one encoded menu under number 101. The pack must parse and serve that
    // entry.
    ASSERT_TRUE(writer.AddMenu(101, TrayMenu()));
    auto parsed = ResourcePack::Parse(*writer.Build());
    ASSERT_TRUE(parsed.pack) << parsed.error;
    EXPECT_NE(parsed.pack->Find(4, 101), nullptr);

    ResourcePackWriter broken;
    // Version 1 followed by a single byte where the two-byte item count should be. Parsing the
    // pack decodes this record, so the whole pack is refused and the error names the menu.
    broken.AddRaw(4, 101, std::vector<uint8_t>{1, 0, 1});
    auto refused = ResourcePack::Parse(*broken.Build());
    EXPECT_FALSE(refused.pack);
    EXPECT_NE(refused.error.find("menu"), std::string::npos) << refused.error;
}

}  // namespace
