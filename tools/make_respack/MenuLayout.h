// Menu layouts of the pack sources (menus.txt): each menu once, its texts
// named by keys that each language's menus.txt fills in
// ("<menu>.<key> <text>"), or written in place ("..."):
//
//   menu 101
//     popup text=tray
//       item 752 text=show default
//       item 753 text=hide
//       separator
//       item 754 text=about
//     end
//   end
//
// An item line is: "item", its command id, text=..., then optional words
// "default", "grayed" and "checked". A popup holds items, separators and
// popups of its own, and ends with "end".
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform/ui/MenuTemplate.h"
#include "tools/make_respack/DialogLayout.h"
#include "tools/make_respack/SourceText.h"

struct MenuLayoutItem {
    UINT flags = 0;
    UINT id = 0;
    LayoutText text;
    std::vector<MenuLayoutItem> items;
    int line = 0;
};

struct MenuLayout {
    uint16_t id = 0;
    std::vector<MenuLayoutItem> items;
    int line = 0;
};

std::vector<MenuLayout> ReadMenuLayouts(const std::filesystem::path& file, Diagnostics& diag);

// The finished menus of one language: every key a layout names must have a
// text, and every text must belong to some layout key.
std::map<uint16_t, MenuTemplate> ApplyMenuTexts(const std::vector<MenuLayout>& layouts, const DialogTexts& texts,
                                                const std::filesystem::path& textFile, Diagnostics& diag);
