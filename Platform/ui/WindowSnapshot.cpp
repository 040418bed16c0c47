// This process's windows as the desktop shows them.
#include "Platform/ui/WindowSnapshot.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "Platform/base/NoDestructor.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WaitHub.h"
#include "Platform/base/WideString.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/DialogTemplate.h"
#include "Platform/ui/ListView.h"
#include "Platform/ui/TabControl.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

uint64_t Handle(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

// The program file's name, as the desktop shows whose window it is.
const std::u16string& ProgramName() {
    // The publishing thread reads it until the process is gone.
    static NoDestructor<std::u16string> name([] {
        std::error_code error;
        // Read once, on first use: the link /proc/self/exe names the running executable, and on
        // any error the name is left empty rather than failing.
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::u16string() : Utf8ToUtf16(exe.filename().string());
    }());
    return *name;
}

// Flattens the parent's descendants depth-first, each control before its own children, so a
// record's parent always appears earlier in `out`. A control counts as shown or enabled only when
// it and every ancestor up to the window are, which is why the flags are passed down.
void AddControlsLocked(const Window& parent, uint64_t parentHandle, bool shownAbove, bool enabledAbove,
                       POINT windowClient, std::vector<ControlRecord>& out) {
    const POINT origin = UiCore::ClientOriginOnScreen(parent);
    for (HWND h : parent.children) {
        const Window* c = UiCore::FindWindow(h);
        if (!c || c->destroying) continue;
        ControlRecord r;
        r.handle = Handle(h);
        r.parent = parentHandle;
        r.id = static_cast<int32_t>(c->id);
        r.className = c->className;
        r.text = c->text;
        r.shown = shownAbove && (c->style & WS_VISIBLE);
        r.enabled = enabledAbove && !(c->style & WS_DISABLED);
        r.rect = c->rect;
        // c->rect is relative to the parent's client area; shifting it by the parent's client
        // origin minus the window's gives window-client coordinates: a control at (2,3) in a page
        // at (10,30) becomes (12,33).
        OffsetRect(&r.rect, origin.x - windowClient.x, origin.y - windowClient.y);
        out.push_back(std::move(r));
        // The values passed on are copied into the call, so a reallocation of `out` during the
        // recursion does not touch them.
        const ControlRecord& added = out.back();
        AddControlsLocked(*c, added.handle, added.shown, added.enabled, windowClient, out);
    }
}

WindowRecord RecordLocked(const Window& w) {
    WindowRecord r;
    r.handle = Handle(w.handle);
    r.owner = Handle(w.owner);
    r.className = w.className;
    r.title = w.text;
    // A minimized window counts as hidden even with WS_VISIBLE set.
    r.shown = (w.style & WS_VISIBLE) && !w.minimized;
    r.enabled = !(w.style & WS_DISABLED);
    r.rect = w.rect;
    const POINT client = UiCore::ClientOriginOnScreen(w);
    const SIZE size = w.ClientSize();
    r.client = RECT{client.x, client.y, client.x + size.cx, client.y + size.cy};
    r.activated = w.activated;
    // Controls directly on the window get parent 0, not the window's handle.
    AddControlsLocked(w, 0, r.shown, r.enabled, client, r.controls);
    return r;
}

bool IsCheckable(const ControlRecord& c, DWORD style) {
    if (!EqualsNoCase(c.className, kButtonClass)) return false;
    // Only the check box and radio button types of the Button class carry a check state; other
    // button types are left without one.
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
           type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void ReadComboItems(HWND combo, ControlRecord& c) {
    c.items = Automation::ComboItems(combo);
    const LRESULT current = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // A negative answer means nothing is selected and leaves `selected` empty.
    if (current >= 0) c.selected.push_back(static_cast<int32_t>(current));
}

void ReadListItems(HWND list, ControlRecord& c) {
    const LRESULT count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // A fresh buffer for each item; the returned length trims it, and a negative answer gives
        // an empty string.
        std::u16string text(260, u'\0');
        LVITEMW item{};
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        const LRESULT length =
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
        c.items.push_back(std::move(text));
        c.images.push_back(static_cast<int32_t>(SendMessageW(list, LVM_GETSHOWNIMAGE, static_cast<WPARAM>(i), 0)));
        // With LVIS_SELECTED as the mask the answer is nonzero only for selected items, so several
        // may be listed.
        if (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED))
            c.selected.push_back(static_cast<int32_t>(i));
    }
}

void ReadTabs(HWND tabs, ControlRecord& c) {
    const LRESULT count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Zeroed so that a message that fills nothing leaves an empty string for emplace_back.
        char16_t text[260] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 260;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        c.items.emplace_back(text);
    }
    const LRESULT current = SendMessageW(tabs, TCM_GETCURSEL, 0, 0);
    if (current >= 0) c.selected.push_back(static_cast<int32_t>(current));
}

}  // namespace

PublishedWindows SnapshotWindowsLocked() {
    PublishedWindows state;
    state.program = ProgramName();
    const auto& tops = UiCore::TopLevelWindows();
    std::vector<const Window*> windows;
    // Reversing the table and then sorting stably on `activated`, higher first, leaves windows
    // with equal counts in reversed table order.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (const Window* w = UiCore::FindWindow(*it); w && !w->destroying) windows.push_back(w);
    // Newest first already; the ones brought to the front go above them.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Window* a, const Window* b) { return a->activated > b->activated; });
    for (const Window* w : windows) state.windows.push_back(RecordLocked(*w));
    return state;
}

std::optional<WindowRecord> DescribeWindow(HWND hwnd) {
    WindowRecord record;
    {
        // The lock covers only the table read; the messages below are sent after it is released.
        std::lock_guard lock(WaitHubMutex());
        const Window* w = UiCore::FindWindow(hwnd);
        // A child window is refused the same as a missing one.
        if (!w || w->IsChild()) return std::nullopt;
        record = RecordLocked(*w);
    }
    // The controls answer on this thread, as they would a program's own question.
    for (ControlRecord& c : record.controls) {
        HWND control = reinterpret_cast<HWND>(static_cast<uintptr_t>(c.handle));
        // A control destroyed since the record was taken keeps its record but gets no items or
        // check state.
        if (!IsWindow(control)) continue;
        if (EqualsNoCase(c.className, kComboBoxClass)) ReadComboItems(control, c);
        else if (EqualsNoCase(c.className, kListViewClass)) ReadListItems(control, c);
        else if (EqualsNoCase(c.className, kTabControlClass)) ReadTabs(control, c);
        else if (IsCheckable(c, static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE))))
            c.check = static_cast<int32_t>(SendMessageW(control, BM_GETCHECK, 0, 0));
    }
    return record;
}

// Walks the descendants with an explicit stack, returning the first shown match at once and
// otherwise the first hidden match met; the window's direct children are all checked before any
// grandchild.
HWND FindControlForUser(HWND window, int32_t id) {
    std::lock_guard lock(WaitHubMutex());
    const Window* w = UiCore::FindWindow(window);
    if (!w) return nullptr;
    HWND any = nullptr;
    std::vector<const Window*> pending{w};
    while (!pending.empty()) {
        const Window* at = pending.back();
        pending.pop_back();
        for (HWND h : at->children) {
            const Window* c = UiCore::FindWindow(h);
            if (!c || c->destroying) continue;
            if (static_cast<int32_t>(c->id) == id) {
                // Visibility is asked of IsVisibleLocked, not read from the WS_VISIBLE bit, so a
                // control on a hidden page is passed over even though its own style is visible.
                if (UiCore::IsVisibleLocked(*c)) return h;
                if (!any) any = h;
            }
            pending.push_back(c);
        }
    }
    return any;
}
