// Folder browser automation through the dialog's list view and buttons.
#include "Platform/shell/FolderBrowserAutomation.h"

#include <algorithm>

#include "Platform/shell/BrowseForFolder.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ListView.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/WinUser.h"

namespace Automation {

namespace {

// Only ASCII A to Z are folded, so labels and paths match without regard to case for those
// letters; every other character must match exactly.
std::u16string Lower(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return text;
}

// The components of `folder` below `shown` ("" for the machine): "C:\a\b"
// below the machine is "C:", "a", "b"; below "C:\a" it is "b". Nothing when
// the folder is not at or below it.
bool ComponentsBelow(const std::u16string& shown, std::u16string folder, std::vector<std::u16string>& components) {
    while (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
    // With no shown folder (the machine), every component is opened, the drive included.
    std::u16string rest = folder;
    if (!shown.empty()) {
        const std::u16string base = Lower(shown);
        const std::u16string lower = Lower(folder);
        // The prefix test runs on lowered copies, but the remainder is cut from the original so
        // components keep their case: shown "C:\a" and folder "c:\A\b" give rest "\b".
        if (lower.compare(0, base.size(), base) != 0) return false;
        rest = folder.substr(base.size());
        // A base without a trailing backslash must be followed by one, so "C:\ab" is not below
        // "C:\a"; a drive root "C:\" already ends in one.
        if (!rest.empty() && base.back() != u'\\') {
            if (rest[0] != u'\\') return false;
            rest.erase(0, 1);
        }
    }
    // Splits on backslashes and skips empty pieces: "C:\a\b" gives "C:", "a", "b", and a doubled
    // separator adds nothing.
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find(u'\\', start);
        if (end == std::u16string::npos) end = rest.size();
        if (end > start) components.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

}  // namespace

// Reads each item's text with LVM_GETITEMTEXTW into a MAX_PATH buffer; a browser without the list
// control yields no labels.
std::vector<std::u16string> FolderBrowserItems(HWND browser) {
    HWND list = FindControl(browser, kBrowseListId);
    std::vector<std::u16string> labels;
    if (!list) return labels;
    const LRESULT count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[MAX_PATH] = {};
        LVITEMW item{};
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        labels.emplace_back(text);
    }
    return labels;
}

BOOL SelectFolderBrowserItem(HWND browser, std::u16string_view label) {
    const auto labels = FolderBrowserItems(browser);
    const auto at = std::find_if(labels.begin(), labels.end(),
                                 [&](const std::u16string& l) { return Lower(l) == Lower(std::u16string(label)); });
    if (at == labels.end()) return FALSE;
    // The index in the labels is the index in the list view, because both follow the same order;
    // when labels repeat, the first one is clicked.
    if (!ClickListItem(FindControl(browser, kBrowseListId), static_cast<int>(at - labels.begin()))) return FALSE;
    // Waiting lets the dialog finish handling the click before the caller's next step reads or
    // clicks it.
    WaitForIdle(browser);
    return TRUE;
}

BOOL PressFolderBrowserButton(HWND browser, int id) {
    if (!ClickControl(browser, id)) return FALSE;
    WaitForIdle(browser);
    return TRUE;
}

BOOL OpenFolderBrowserItem(HWND browser, std::u16string_view label) {
    // && stops at a failed selection, so the open button is pressed only when the item was found
    // and clicked.
    return SelectFolderBrowserItem(browser, label) && PressFolderBrowserButton(browser, kBrowseOpenId);
}

BOOL ChooseFolderInBrowser(HWND browser, const std::u16string& folder) {
    std::u16string shown = ControlText(browser, kBrowseFolderId);
    // The machine's name in the folder control becomes "", so ComponentsBelow starts from the
    // drive.
    if (shown == kBrowseComputerName) shown.clear();
    std::vector<std::u16string> components;
    if (!ComponentsBelow(shown, folder, components)) return FALSE;
    // Opening a component makes the browser list that folder's children, so the next component is
    // looked up among them.
    for (const auto& component : components)
        if (!OpenFolderBrowserItem(browser, component)) return FALSE;
    return PressFolderBrowserButton(browser, IDOK);
}

}  // namespace Automation
