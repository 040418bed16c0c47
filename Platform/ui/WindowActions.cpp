// Performing the desktop's actions on this process's windows.
#include "Platform/ui/WindowActions.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/ComboBox.h"
#include "Platform/ui/DialogTemplate.h"
#include "Platform/ui/ListView.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/UiCore.h"
#include "Platform/ui/WinUser.h"
#include "Platform/ui/WindowPublishing.h"
#include "Platform/ui/WindowSnapshot.h"

namespace {

// An action names its window by the handle's 64-bit value.
HWND AsHwnd(uint64_t handle) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle)); }

// What an action that ran on the window's thread left for its answer; shared
// with the call, which may run after the wait for it gave up.
struct Outcome {
    // This defaults to a missing window, so a work skipped because its window went reads as that.
    std::atomic<DWORD> status{ERROR_INVALID_WINDOW_HANDLE};
    std::vector<uint8_t> payload;
};

// Runs `work` on the window's thread and answers its status:
// ERROR_INVALID_WINDOW_HANDLE when the window went before it ran.
template <class Work>
DWORD OnWindowThread(HWND window, const std::shared_ptr<Outcome>& outcome, Work work) {
    const bool ran = UiCore::RunOnWindowThread(
        window,
        [window, outcome, work] {
            if (IsWindow(window)) outcome->status.store(work(*outcome));
        },
        kWindowActionWait);
    // If the work did not run in time, the status tells a window that still exists (a timeout)
    // from one that is gone.
    if (!ran) return IsWindow(window) ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE;
    return outcome->status.load();
}

template <class Work>
DWORD OnWindowThread(HWND window, Work work) {
    // This form is for works that give only a status; the Outcome carries no payload.
    return OnWindowThread(window, std::make_shared<Outcome>(), [work](Outcome&) { return work(); });
}

bool IsClass(HWND hwnd, std::u16string_view name) {
    char16_t buffer[64] = {};
    const int length = GetClassNameW(hwnd, buffer, 64);
    // A negative length from GetClassNameW counts as an empty name, and the comparison ignores
    // case.
    return EqualsNoCase(std::u16string_view(buffer, static_cast<size_t>(std::max(length, 0))), name);
}

bool EnabledUpTo(HWND control, HWND window) {
    // Walks from the control up through its parents, ending after `window` itself; a disabled
    // window anywhere on that path blocks input.
    for (HWND at = control; at; at = at == window ? nullptr : GetParent(at))
        if (!IsWindowEnabled(at)) return false;
    return true;
}

// The control a user's input goes to, as a status: the control is missing,
// or it cannot take input now.
DWORD FindUsable(HWND window, int32_t id, HWND& control) {
    control = FindControlForUser(window, id);
    // Success is 0, so callers can write `if (DWORD e = FindUsable(...)) return e;`.
    if (!control) return ERROR_NOT_FOUND;
    return IsWindowVisible(control) && EnabledUpTo(control, window) ? ERROR_SUCCESS : ERROR_INVALID_STATE;
}

bool IsCheckBox(HWND control) {
    if (!IsClass(control, kButtonClass)) return false;
    const DWORD type = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & BS_TYPEMASK;
    // Radio buttons count as check boxes here, since they are also driven through BM_GETCHECK.
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
           type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

DWORD Choose(HWND window, int32_t id, int32_t index, bool add) {
    HWND control = nullptr;
    if (DWORD e = FindUsable(window, id, control)) return e;
    const bool combo = IsClass(control, kComboBoxClass);
    if (!combo && !IsClass(control, kListViewClass)) return ERROR_NOT_SUPPORTED;
    const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LVM_GETITEMCOUNT, 0, 0);
    // With 3 items, index 3 or -1 gives ERROR_NOT_FOUND. The `add` flag only matters for a list
    // view.
    if (index < 0 || index >= count) return ERROR_NOT_FOUND;
    const BOOL posted = combo ? Automation::SelectComboItem(control, index) : Automation::ClickListItem(control, index, add);
    return posted ? ERROR_SUCCESS : ERROR_INVALID_STATE;
}

// Clicks a check box until it shows the state, as a user clicks a box that
// has three states until it shows the wanted one.
DWORD Check(HWND window, int32_t id, bool checked) {
    const LRESULT wanted = checked ? BST_CHECKED : BST_UNCHECKED;
    constexpr int kMostClicks = 3;
    // Each round reads the state and makes at most one click on the window thread. The wait for
    // idle then runs outside it, so the program handles the click before the next read. A box
    // still wrong in the round where clicks is 3 gives ERROR_INVALID_STATE.
    for (int clicks = 0;; ++clicks) {
        // A fresh flag each round keeps an earlier click from counting as this round's.
        auto clicked = std::make_shared<std::atomic<bool>>(false);
        const DWORD status = OnWindowThread(window, [=] {
            HWND control = nullptr;
            if (DWORD e = FindUsable(window, id, control)) return e;
            if (!IsCheckBox(control)) return ERROR_NOT_SUPPORTED;
            if (SendMessageW(control, BM_GETCHECK, 0, 0) == wanted) return ERROR_SUCCESS;
            // A box its program does not let change stays as it is.
            if (clicks == kMostClicks || !Automation::Click(control)) return ERROR_INVALID_STATE;
            clicked->store(true);
            return ERROR_SUCCESS;
        });
        // When the box already shows the state, no click happened, and the loop ends with success.
        if (status != ERROR_SUCCESS || !clicked->load()) return status;
        if (!Automation::WaitForIdle(window, kWindowActionWait))
            return IsWindow(window) ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE;
    }
}

DWORD Picture(HWND window, std::vector<uint8_t>& payload) {
    // This runs on the calling thread; Render does its own waiting, up to kWindowActionWait.
    HBITMAP bitmap = Automation::Render(window, kWindowActionWait);
    if (!bitmap) return IsWindow(window) ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE;
    BITMAP bm{};
    GetObjectW(bitmap, sizeof bm, &bm);
    std::vector<uint32_t> pixels(size_t(bm.bmWidth) * size_t(bm.bmHeight));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;  // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    DeleteObject(bitmap);
    // The bitmap and DC are already released, so a short read needs no cleanup.
    if (rows != bm.bmHeight) return ERROR_NOT_ENOUGH_MEMORY;
    // A window larger than a message holds is pictured from its top left corner.
    WindowPicture picture;
    picture.width = std::min<uint32_t>(static_cast<uint32_t>(bm.bmWidth), kMaxPictureSide);
    picture.height = std::min<uint32_t>(static_cast<uint32_t>(bm.bmHeight), kMaxPictureSide);
    picture.argb.reserve(size_t(picture.width) * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            picture.argb.push_back(pixels[size_t(y) * size_t(bm.bmWidth) + x] | 0xFF000000u);
    payload = EncodePayload(picture);
    return ERROR_SUCCESS;
}

DWORD WaitForIdle(HWND window, uint32_t waitMs) {
    // The caller's wait is capped at kWindowActionWait; a larger waitMs waits no longer.
    const auto wait = std::min(std::chrono::milliseconds(waitMs), kWindowActionWait);
    if (!Automation::WaitForIdle(window, wait)) return IsWindow(window) ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE;
    // Whoever waited for the window to settle lists it next: the desktop
    // has what it settled to before the answer comes.
    PublishWindowsNow();
    return ERROR_SUCCESS;
}

DWORD Perform(const WindowAction& a, std::vector<uint8_t>& payload) {
    HWND window = AsHwnd(a.window);
    // Only top-level windows in this process's table take actions; a child handle is refused.
    if (!IsWindow(window) || GetWindowLongW(window, GWL_STYLE) & WS_CHILD) return ERROR_INVALID_WINDOW_HANDLE;
    switch (a.kind) {
    // eStop is not a window action and is refused here.
    case WindowActionKind::eStop: return ERROR_INVALID_PARAMETER;
    case WindowActionKind::eDescribe: {
        auto outcome = std::make_shared<Outcome>();
        const DWORD status = OnWindowThread(window, outcome, [window](Outcome& out) {
            const auto record = DescribeWindow(window);
            if (!record) return ERROR_INVALID_WINDOW_HANDLE;
            out.payload = EncodePayload(*record);
            return ERROR_SUCCESS;
        });
        // The payload is taken only on success, so one that a late work writes after a timeout is
        // never read.
        if (status == ERROR_SUCCESS) payload = std::move(outcome->payload);
        return status;
    }
    case WindowActionKind::eClick:
        return OnWindowThread(window, [window, id = a.control] {
            HWND control = nullptr;
            if (DWORD e = FindUsable(window, id, control)) return e;
            return Automation::Click(control) ? ERROR_SUCCESS : ERROR_INVALID_STATE;
        });
    case WindowActionKind::eSetText:
    case WindowActionKind::eType:
        // The text is copied into the work, so it outlives the action that carried it.
        return OnWindowThread(window, [window, id = a.control, text = a.text, typed = a.kind == WindowActionKind::eType] {
            HWND control = nullptr;
            if (DWORD e = FindUsable(window, id, control)) return e;
            const BOOL done = typed ? Automation::TypeText(control, text)
                                    : static_cast<BOOL>(SendMessageW(control, WM_SETTEXT, 0,
                                                                     reinterpret_cast<LPARAM>(text.c_str())));
            return done ? ERROR_SUCCESS : ERROR_INVALID_STATE;
        });
    case WindowActionKind::eChoose:
        return OnWindowThread(window, [window, a] { return Choose(window, a.control, a.index, a.flag); });
    // Check, key strokes, pictures and idle waits run on the calling thread; each of the others
    // runs its work on the window's thread.
    case WindowActionKind::eCheck: return Check(window, a.control, a.flag);
    // Keys go to the top-level window's queue, not to a control, and a failed post is reported as
    // a missing window.
    case WindowActionKind::eKeys: return PostKeyStrokes(window, a.keys) ? ERROR_SUCCESS : ERROR_INVALID_WINDOW_HANDLE;
    case WindowActionKind::eClose:
        return OnWindowThread(window, [window] {
            // A hidden or disabled window cannot be closed by the user's close box.
            if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return ERROR_INVALID_STATE;
            return Automation::PressCloseBox(window) ? ERROR_SUCCESS : ERROR_INVALID_WINDOW_HANDLE;
        });
    case WindowActionKind::ePicture: return Picture(window, payload);
    case WindowActionKind::eWaitForIdle: return WaitForIdle(window, a.waitMs);
    }
    return ERROR_INVALID_PARAMETER;
}

}  // namespace

BOOL PostKeyStrokes(HWND window, const std::vector<KeyStroke>& keys) {
    // Posts the strokes in order and stops at the first post that fails; strokes already posted
    // stay queued.
    for (const KeyStroke& key : keys)
        if (!PostMessageW(window, key.up ? WM_KEYUP : WM_KEYDOWN, key.virtualKey,
                          key.up ? LPARAM(0xC0000001) : LPARAM(1)))
            return FALSE;
    return TRUE;
}

WindowActionResult PerformWindowAction(const WindowAction& action) {
    WindowActionResult result;
    // The serial is copied so the answer can be matched to its request.
    result.serial = action.serial;
    result.status = Perform(action, result.payload);
    return result;
}
