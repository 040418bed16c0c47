// Automation of the folder browser (Platform/shell/BrowseForFolder.h) for
// tests and simulated users, acting as a user would: each call clicks, then
// waits until the dialog has handled the click.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/ui/UiTypes.h"

namespace Automation {

// The labels of the items the browser lists, in order.
std::vector<std::u16string> FolderBrowserItems(HWND browser);
// Selects the item with this label; FALSE when there is none.
BOOL SelectFolderBrowserItem(HWND browser, std::u16string_view label);
// Selects the item and opens it.
BOOL OpenFolderBrowserItem(HWND browser, std::u16string_view label);
// Clicks a button of the browser (IDOK, IDCANCEL, kBrowseOpenId, kBrowseUpId).
BOOL PressFolderBrowserButton(HWND browser, int id);
// Chooses `folder`, which lies at or below the folder the browser shows
// (the machine: any folder): opens its components in turn, then OK. FALSE
// when a component is not listed or OK refuses.
BOOL ChooseFolderInBrowser(HWND browser, const std::u16string& folder);

}  // namespace Automation
