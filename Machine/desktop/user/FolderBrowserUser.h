// The folder browser (Platform/shell/BrowseForFolder.h) as a person drives
// it on the desktop: the list of the folder shown, its Open and OK buttons.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Machine/desktop/user/DesktopUser.h"

// The folders to open in turn, from the folder the browser shows (`shown`,
// empty for the machine at the top), to reach `folder`: "C:\a\b" from the
// machine is "C:", "a", "b"; from "C:\a" it is "b"; from "C:\a" itself it
// is none. Letters match in either case, as Windows names do. nullopt when
// `folder` is not at or below `shown`.
std::optional<std::vector<std::u16string>> FoldersToOpen(std::u16string_view shown, std::u16string_view folder);

// Chooses `folder` in the browser: opens the folders on the way to it one
// after the other by their items in its list, then presses OK. Gives up
// when the folder does not lie at or below the one the browser shows, or
// when one on the way is not listed.
void ChooseFolderInBrowser(DesktopUser& user, uint64_t browser, const std::u16string& folder);
