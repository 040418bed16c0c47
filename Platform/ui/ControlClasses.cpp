// The control class table and what every control shares: its parent's
// colours and its notifications.
#include "Platform/ui/ControlClasses.h"

#include <mutex>
#include <string>
#include <vector>

#include "Platform/base/WideString.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/ui/Controls.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"

namespace {

// One registered control class: the name it was registered under and the window procedure its
// windows run.
struct ClassEntry {
    std::u16string name;
    WNDPROC proc;
};

// A function-local static, so the mutex exists before the first registration or lookup. Every read
// and write of Classes() happens under it.
std::mutex& ClassMutex() {
    static std::mutex m;
    return m;
}

std::vector<ClassEntry>& Classes() {
    // The table starts out holding the three built-in classes, so Button, Static and Edit resolve
    // before anything has registered.
    static NoDestructor<std::vector<ClassEntry>> classes(std::vector<ClassEntry>{
        {std::u16string(kButtonClass), &ButtonControlProc},
        {std::u16string(kStaticClass), &StaticControlProc},
        {std::u16string(kEditClass), &EditControlProc},
    });
    return *classes;
}

}  // namespace

void RegisterControlClass(std::u16string_view name, WNDPROC proc) {
    std::lock_guard lock(ClassMutex());
    // A name already present, compared without case, has its procedure replaced in place. Each
    // name therefore keeps one entry, and that entry keeps the spelling it was first stored with.
    for (auto& c : Classes())
        if (EqualsNoCase(c.name, name)) {
            c.proc = proc;
            return;
        }
    // The name is stored as an owned copy, because the view passed in need not outlive the call.
    Classes().push_back(ClassEntry{std::u16string(name), proc});
}

namespace UiCore {

// Lookup ignores case and returns nullptr for a name never registered. CreateDialogIndirectParamW
// answers nullptr with GenericControlProc.
WNDPROC FindControlClass(std::u16string_view name) {
    std::lock_guard lock(ClassMutex());
    for (auto& c : Classes())
        if (EqualsNoCase(c.name, name)) return c.proc;
    return nullptr;
}

HBRUSH ControlBrush(HWND control, UINT message, HDC hdc) {
    HWND parent = GetParent(control);
    // The parent gets the WM_CTLCOLOR* message with the device context as wParam and the control
    // as lParam. Without a parent the answer is 0.
    const LRESULT answer =
        parent ? SendMessageW(parent, message, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)) : 0;
    // Only an answer that GetObjectType reports as a brush is used. Zero or any other object falls
    // through to the default, which is asked of the control itself when it has no parent.
    if (answer && GetObjectType(reinterpret_cast<HGDIOBJ>(answer)) == OBJ_BRUSH) return reinterpret_cast<HBRUSH>(answer);
    // No brush from the parent: the default colours, as DefWindowProc gives them.
    return reinterpret_cast<HBRUSH>(DefWindowProcW(parent ? parent : control, message,
                                                   reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)));
}

}  // namespace UiCore

void NotifyParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    // The id goes in the low word of wParam, truncated to 16 bits, and `code` goes in the high
    // word. A control without a parent notifies no one.
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                 reinterpret_cast<LPARAM>(control));
}

std::u16string StoredText(HWND hwnd) {
    // The text is read straight from the window's data under WaitHubMutex, without sending
    // WM_GETTEXT. An unknown handle gives an empty string.
    std::lock_guard lock(WaitHubMutex());
    Window* w = UiCore::FindWindow(hwnd);
    return w ? w->text : std::u16string();
}

LRESULT CALLBACK GenericControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Every message goes to DefWindowProcW unchanged.
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
