// The folder browser, driven through its list and buttons on the desktop.
#include "Machine/desktop/user/FolderBrowserUser.h"

#include <algorithm>

#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/shell/BrowseForFolder.h"
#include "Platform/ui/UiTypes.h"

std::optional<std::vector<std::u16string>> FoldersToOpen(std::u16string_view shown, std::u16string_view folder) {
    // "C:\a\" is "C:\a"; a drive's root keeps its backslash.
    while (folder.size() > 3 && folder.back() == u'\\') folder.remove_suffix(1);
    std::u16string_view below = folder;
    if (!shown.empty()) {
        if (folder.size() < shown.size() || !EqualsNoCase(folder.substr(0, shown.size()), shown)) return std::nullopt;
        below.remove_prefix(shown.size());
        // "C:\ab" is not below "C:\a"; everything is below "C:\".
        if (!below.empty() && shown.back() != u'\\') {
            if (below.front() != u'\\') return std::nullopt;
            below.remove_prefix(1);
        }
    }
    std::vector<std::u16string> folders;
    while (!below.empty()) {
        const size_t slash = std::min(below.find(u'\\'), below.size());
        if (slash > 0) folders.emplace_back(below.substr(0, slash));
        below.remove_prefix(std::min(slash + 1, below.size()));
    }
    return folders;
}

namespace {

// Clicks a button of the browser, as the user's hand does without a word.
void Click(DesktopUser& user, uint64_t browser, int id, const std::string& what) {
    user.Check(Desktop::Click(browser, id), what);
}

}  // namespace

void ChooseFolderInBrowser(DesktopUser& user, uint64_t browser, const std::u16string& folder) {
    const std::string wanted = "folder " + Utf16ToUtf8(folder) + " in the folder browser";
    const Desktop::Window first = user.Look(browser);
    const Desktop::Control* shownText = first.Find(kBrowseFolderId);
    std::u16string shown = shownText ? shownText->text : std::u16string();
    if (shown == kBrowseComputerName) shown.clear();
    const auto folders = FoldersToOpen(shown, folder);
    if (!folders) user.GiveUp(wanted);
    for (const std::u16string& name : *folders) {
        // Each Open fills the list anew: the items are read once it is handled.
        user.Check(Desktop::WaitForIdle(browser), "the folder browser");
        const Desktop::Window seen = user.Look(browser);
        const Desktop::Control* list = seen.Find(kBrowseListId);
        if (!list) user.GiveUp(wanted);
        const auto item =
            std::find_if(list->items.begin(), list->items.end(), [&](const auto& i) { return EqualsNoCase(i, name); });
        if (item == list->items.end()) user.GiveUp(wanted);
        user.Check(Desktop::Choose(browser, kBrowseListId, static_cast<int32_t>(item - list->items.begin())), wanted);
        user.Check(Desktop::WaitForIdle(browser), "the folder browser");
        Click(user, browser, kBrowseOpenId, wanted);
    }
    user.Check(Desktop::WaitForIdle(browser), "the folder browser");
    Click(user, browser, IDOK, wanted);
    user.WaitForClose(browser, "the folder browser to close");
}
