// A menu as a resource describes it: items in order, each a command, a
// separator or a submenu with items of its own. LoadMenuW builds menus from
// it; the language packs carry their menus in this form.
#pragma once

#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"

struct MenuTemplateItem {
    UINT flags = 0;  // MF_* of Menu.h: MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_DEFAULT
    UINT id = 0;     // the command id; 0 for a submenu or separator
    std::u16string text;
    std::vector<MenuTemplateItem> items;  // a submenu's items
};

struct MenuTemplate {
    std::vector<MenuTemplateItem> items;
};
