// The folder browser as a dialog built from a template made on the spot.
#include "Platform/shell/BrowseForFolder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/base/WideString.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/PathApi.h"
#include "Platform/ui/ListView.h"
#include "Platform/ui/WinUser.h"

namespace {

// Lowercases ASCII letters only and leaves other characters unchanged. It is used to sort and
// compare paths without regard to case.
std::u16string Lower(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return text;
}

// "C:\a\b" -> "b", "C:\" -> "C:".
std::u16string LastComponent(std::u16string path) {
    while (path.size() > 1 && path.back() == u'\\') path.pop_back();
    // Trailing backslashes are dropped, but never the last character. So "C:\" trims to "C:",
    // which has no backslash left and is returned whole.
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// PathRemoveFileSpecW cuts the last component in place, and the copy above includes the
// terminating NUL. When nothing is removed, the result is empty.
std::u16string Parent(const std::u16string& path) {
    WCHAR buffer[MAX_PATH];
    std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    return PathRemoveFileSpecW(buffer) ? std::u16string(buffer) : std::u16string();
}

// Probes every letter from A to Z and keeps a letter only when its root reports as a directory, so
// the drives come in letter order.
std::vector<std::u16string> Drives() {
    std::vector<std::u16string> drives;
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        const std::u16string root = {letter, u':', u'\\'};
        const DWORD attributes = GetFileAttributesW(root.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) drives.push_back(root);
    }
    return drives;
}

// The subfolders of `folder`, by name without regard to case.
std::vector<std::u16string> Subfolders(const std::u16string& folder) {
    std::vector<std::u16string> names;
    // A backslash is added only when one is missing, so "C:\" and "C:\Photos" both get exactly one
    // separator before the pattern and before each returned name.
    std::u16string pattern = folder;
    if (pattern.back() != u'\\') pattern += u'\\';
    const std::u16string prefix = pattern;
    pattern += u"*.*";
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::u16string name(WideView(found.cFileName));
        // Keeps directories only and drops the "." and ".." entries; files such as a.jpg are
        // skipped.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != u"." && name != u"..") names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    // Sorting works on the bare names before the prefix is added; the comparator lowercases both
    // sides on every comparison.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return Lower(a) < Lower(b); });
    // Returns full paths, e.g. "C:\Photos" for the name "Photos" under "C:\".
    for (std::u16string& name : names) name = prefix + name;
    return names;
}

// Per-dialog state, reached through DWLP_USER. It lives on the stack of SHBrowseForFolderW for the
// whole modal loop.
struct BrowseState {
    std::u16string root;     // "" for the machine
    std::u16string current;  // the folder shown; "" for the machine
    // Full paths in the same order as the list rows, so a row index selects its path directly.
    std::vector<std::u16string> items;
    // Set when OK is pressed; empty means that nothing was chosen.
    std::u16string chosen;
};

// Returns the index of the selected row, or -1 when none is selected; searching from -1 starts at
// the first row.
int SelectedItem(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, kBrowseListId, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                LVNI_SELECTED));
}

// OK needs a folder to choose, Open an item to open, Up a folder above.
void UpdateButtons(HWND dialog, const BrowseState& state) {
    const int selected = SelectedItem(dialog);
    const bool hasSelection = selected >= 0 && selected < static_cast<int>(state.items.size());
    EnableWindow(GetDlgItem(dialog, kBrowseOpenId), hasSelection);
    // current is empty only at the machine itself, so there OK needs a selected drive.
    EnableWindow(GetDlgItem(dialog, IDOK), hasSelection || !state.current.empty());
    // Up is disabled when the current folder equals the root, ignoring case. At the machine with
    // no root, both are empty, so Up is off.
    EnableWindow(GetDlgItem(dialog, kBrowseUpId), Lower(state.current) != Lower(state.root));
}

// Replaces current, re-reads its items and rebuilds the list in the same order as items, which
// BrowseProc relies on to map a selection to a path. The buttons are refreshed last, after the old
// rows and their selection are gone.
void ShowFolder(HWND dialog, BrowseState& state, std::u16string folder) {
    state.current = std::move(folder);
    state.items = state.current.empty() ? Drives() : Subfolders(state.current);
    SetDlgItemTextW(dialog, kBrowseFolderId, state.current.empty() ? kBrowseComputerName : state.current.c_str());
    SendDlgItemMessageW(dialog, kBrowseListId, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < state.items.size(); ++i) {
        // Drives show as "C:" and folders by their last name.
        std::u16string label = LastComponent(state.items[i]);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = label.data();
        SendDlgItemMessageW(dialog, kBrowseListId, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    UpdateButtons(dialog, state);
}

INT_PTR CALLBACK BrowseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find no state yet and fall through to the FALSE
    // return below.
    auto* state = reinterpret_cast<BrowseState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        // lParam is the BrowseState pointer that was passed to DialogBoxIndirectParamW.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        state = reinterpret_cast<BrowseState*>(lParam);
        ShowFolder(dialog, *state, state->root);
        return TRUE;
    }
    if (!state) return FALSE;
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Any notification from the list, such as a change of selection, refreshes the buttons.
        if (header && header->idFrom == kBrowseListId) UpdateButtons(dialog, *state);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int selected = SelectedItem(dialog);
    // An index outside items counts as no selection.
    const bool hasSelection = selected >= 0 && selected < static_cast<int>(state->items.size());
    switch (LOWORD(static_cast<DWORD_PTR>(wParam))) {
    case kBrowseOpenId:
        if (hasSelection) ShowFolder(dialog, *state, state->items[static_cast<size_t>(selected)]);
        return TRUE;
    case kBrowseUpId:
        if (Lower(state->current) != Lower(state->root))
            ShowFolder(dialog, *state, state->current.size() <= 3 ? std::u16string() : Parent(state->current));
        return TRUE;
    case IDOK:
        // OK prefers the selected item to the folder shown. At the machine with nothing selected,
        // chosen stays empty and the dialog stays open.
        state->chosen = hasSelection ? state->items[static_cast<size_t>(selected)] : state->current;
        if (!state->chosen.empty()) EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    // Any other command is reported as handled and ignored.
    default: return TRUE;
    }
}

// Every control is a visible child window; callers pass only their own style bits.
DialogItemTemplate Item(int id, std::u16string_view className, std::u16string text, DWORD style, short x, short y,
                        short cx, short cy) {
    return DialogItemTemplate{static_cast<WORD>(id), std::u16string(className), std::move(text), 0,
                              WS_CHILD | WS_VISIBLE | style, 0, x, y, cx, cy};
}

}  // namespace

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW info) {
    if (!info) return nullptr;
    BrowseState state;
    // A root that names nothing of the file system leaves the whole machine.
    if (!ItemIdListPath(info->pidlRoot, state.root)) state.root.clear();

    DialogTemplate dialog;
    // DS_SETFONT makes the template carry the point size and typeface that are set below.
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    dialog.cx = 220;
    dialog.cy = 190;
    dialog.caption = kBrowseForFolderCaption;
    dialog.pointSize = 8;
    dialog.typeface = u"MS Sans Serif";
    const std::u16string title = info->lpszTitle ? std::u16string(WideView(info->lpszTitle)) : std::u16string();
    dialog.items.push_back(Item(kBrowseTitleId, kStaticClass, title, SS_LEFT | SS_NOPREFIX, 10, 8, 200, 16));
    dialog.items.push_back(Item(kBrowseFolderId, kStaticClass, u"", SS_LEFT | SS_NOPREFIX, 10, 26, 200, 9));
    dialog.items.push_back(Item(kBrowseListId, kListViewClass, u"", WS_TABSTOP | WS_BORDER | LVS_SINGLESEL |
                                LVS_SHOWSELALWAYS | LVS_AUTOARRANGE, 10, 38, 200, 120));
    dialog.items.push_back(Item(kBrowseUpId, kButtonClass, u"Up", WS_TABSTOP | BS_PUSHBUTTON, 10, 166, 46, 14));
    dialog.items.push_back(Item(kBrowseOpenId, kButtonClass, u"Open", WS_TABSTOP | BS_PUSHBUTTON, 60, 166, 46, 14));
    dialog.items.push_back(Item(IDOK, kButtonClass, u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 114, 166, 46, 14));
    dialog.items.push_back(Item(IDCANCEL, kButtonClass, u"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 164, 166, 46, 14));

    // Runs the modal loop on this thread. BrowseProc fills in state, which is read once the call
    // returns.
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, &dialog, info->hwndOwner, &BrowseProc,
                                                   reinterpret_cast<LPARAM>(&state));
    // iImage is set to 0 whether or not a folder was chosen.
    info->iImage = 0;
    // Cancel, the close box and any other result return null without touching pszDisplayName.
    if (result != IDOK || state.chosen.empty()) return nullptr;
    if (info->pszDisplayName) {
        // The name is cut to MAX_PATH - 1 characters so that it and its NUL fit the caller's
        // buffer; a drive gives "E:".
        const std::u16string name = LastComponent(state.chosen).substr(0, MAX_PATH - 1);
        std::memcpy(info->pszDisplayName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    }
    return MakeItemIdList(state.chosen);
}
