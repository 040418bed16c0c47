// The machine's desktop as another process sees it, through the desktop endpoint.
#include "Machine/desktop/DesktopClient.h"

#include <algorithm>

#include "Machine/desktop/DesktopPictures.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/ui/DesktopProtocol.h"

namespace Desktop {

namespace {

IpcTransport& Endpoint() {
    static NoDestructor<IpcSocketClient> client([] { return ServiceSocketPath(kDesktopServiceName); });
    return *client;
}

template <class Request>
uint32_t Call(Request type, std::span<const uint8_t> request, std::vector<uint8_t>& reply) {
    const DWORD e = Endpoint().Call(static_cast<uint16_t>(type), request, reply);
    return e == RPC_S_SERVER_UNAVAILABLE || e == RPC_S_CALL_FAILED ? ERROR_SERVICE_NOT_ACTIVE : e;
}

// A request answered by a status alone.
template <class Request>
uint32_t Status(Request type, std::span<const uint8_t> request) {
    std::vector<uint8_t> reply;
    if (uint32_t e = Call(type, request, reply)) return e;
    uint32_t status = 0;
    return DecodeU32Payload(reply, status) ? status : ERROR_INVALID_DATA;
}

uint32_t WaitMs(std::chrono::milliseconds wait) {
    return static_cast<uint32_t>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, UINT32_MAX));
}

Control FromRecord(const ControlRecord& r) {
    return Control{r.handle, r.parent, r.id, r.className, r.text, r.shown, r.enabled, r.rect, r.check, r.items, r.selected, r.images};
}

Window FromListing(const ListedWindow& listed) {
    const WindowRecord& r = listed.window;
    Window w{r.handle, listed.pid, listed.program, r.owner, r.className, r.title, r.shown, r.enabled,
             listed.foreground, r.rect, r.client, {}};
    for (const auto& c : r.controls) w.controls.push_back(FromRecord(c));
    return w;
}

uint32_t Listing(std::vector<Window>& windows, uint64_t& generation) {
    std::vector<uint8_t> reply;
    if (uint32_t e = Call(DesktopRequest::eListWindows, {}, reply)) return e;
    WindowListing listing;
    if (!DecodePayload(reply, listing)) return ERROR_INVALID_DATA;
    windows.clear();
    for (const auto& listed : listing.windows) windows.push_back(FromListing(listed));
    generation = listing.generation;
    return ERROR_SUCCESS;
}

// Sends the action to the window's owner and waits for its answer.
uint32_t Act(WindowAction action, std::vector<uint8_t>* answer = nullptr) {
    std::vector<uint8_t> reply;
    if (uint32_t e = Call(DesktopRequest::eActOnWindow, EncodePayload(action), reply)) return e;
    WindowActionResult result;
    if (!DecodePayload(reply, result)) return ERROR_INVALID_DATA;
    if (answer) *answer = std::move(result.payload);
    return result.status;
}

WindowAction OnControl(WindowActionKind kind, uint64_t window, int32_t control) {
    WindowAction action;
    action.kind = kind;
    action.window = window;
    action.control = control;
    return action;
}

uint32_t Picture(uint64_t window, WindowPicture& picture) {
    std::vector<uint8_t> answer;
    if (uint32_t e = Act(OnControl(WindowActionKind::ePicture, window, 0), &answer)) return e;
    return DecodePayload(answer, picture) ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

uint32_t SaveBitmap(HBITMAP bitmap, const std::filesystem::path& png) {
    const bool saved = bitmap && SaveBitmapToPng(bitmap, png);
    if (bitmap) DeleteObject(bitmap);
    return saved ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

}  // namespace

const Control* Window::Find(int32_t id) const {
    const Control* any = nullptr;
    for (const auto& c : controls) {
        if (c.id != id) continue;
        if (c.shown) return &c;
        if (!any) any = &c;
    }
    return any;
}

uint32_t List(std::vector<Window>& windows) {
    uint64_t generation = 0;
    return Listing(windows, generation);
}

uint32_t Describe(uint64_t window, Window& described) {
    std::vector<uint8_t> answer;
    if (uint32_t e = Act(OnControl(WindowActionKind::eDescribe, window, 0), &answer)) return e;
    ListedWindow listed;
    if (!DecodePayload(answer, listed)) return ERROR_INVALID_DATA;
    described = FromListing(listed);
    return ERROR_SUCCESS;
}

uint32_t WaitUntil(const std::function<bool(const std::vector<Window>&)>& condition, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        std::vector<Window> windows;
        uint64_t generation = 0;
        if (uint32_t e = Listing(windows, generation)) return e;
        if (condition(windows)) return ERROR_SUCCESS;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return ERROR_TIMEOUT;
        IpcWriter w;
        w.U64(generation);
        w.U32(WaitMs(left));
        std::vector<uint8_t> reply;
        if (uint32_t e = Call(DesktopRequest::eWaitForChange, w.bytes(), reply)) return e;
    }
}

uint32_t WaitForWindow(std::u16string_view title, Window& found, int32_t id, std::chrono::milliseconds wait) {
    return WaitUntil(
        [&](const std::vector<Window>& windows) {
            // The top of the z-order first: the newest shown window is there.
            for (const auto& w : windows)
                if (w.shown && w.title == title && (id == 0 || w.Find(id))) {
                    found = w;
                    return true;
                }
            return false;
        },
        wait);
}

uint32_t WaitForClose(uint64_t window, std::chrono::milliseconds wait) {
    return WaitUntil(
        [&](const std::vector<Window>& windows) {
            return std::none_of(windows.begin(), windows.end(), [&](const Window& w) { return w.handle == window; });
        },
        wait);
}

uint32_t WaitForIdle(uint64_t window, std::chrono::milliseconds wait) {
    WindowAction action = OnControl(WindowActionKind::eWaitForIdle, window, 0);
    action.waitMs = WaitMs(wait);
    return Act(action);
}

uint32_t Click(uint64_t window, int32_t control) { return Act(OnControl(WindowActionKind::eClick, window, control)); }

uint32_t SetText(uint64_t window, int32_t control, std::u16string_view text) {
    WindowAction action = OnControl(WindowActionKind::eSetText, window, control);
    action.text = text;
    return Act(action);
}

uint32_t Type(uint64_t window, int32_t control, std::u16string_view text) {
    WindowAction action = OnControl(WindowActionKind::eType, window, control);
    action.text = text;
    return Act(action);
}

uint32_t Choose(uint64_t window, int32_t control, int32_t index, bool add) {
    WindowAction action = OnControl(WindowActionKind::eChoose, window, control);
    action.index = index;
    action.flag = add;
    return Act(action);
}

uint32_t Check(uint64_t window, int32_t control, bool checked) {
    WindowAction action = OnControl(WindowActionKind::eCheck, window, control);
    action.flag = checked;
    return Act(action);
}

uint32_t Key(uint64_t window, WORD virtualKey) {
    WindowAction action = OnControl(WindowActionKind::eKeys, window, 0);
    action.keys = {KeyStroke{virtualKey, false}, KeyStroke{virtualKey, true}};
    return Act(action);
}

uint32_t Close(uint64_t window) { return Act(OnControl(WindowActionKind::eClose, window, 0)); }

uint32_t SaveWindowPng(uint64_t window, const std::filesystem::path& png) {
    WindowPicture picture;
    if (uint32_t e = Picture(window, picture)) return e;
    return SaveBitmap(BitmapOf(picture), png);
}

uint32_t SaveScreenPng(const std::filesystem::path& png) {
    std::vector<Window> windows;
    std::vector<TrayListing> trays;
    if (uint32_t e = List(windows)) return e;
    if (uint32_t e = ListTrays(trays)) return e;
    std::vector<ScreenWindow> shown;
    for (auto& w : windows) {
        // An open menu is drawn with the tray it belongs to.
        if (!w.shown || w.className == kMenuWindowClass) continue;
        ScreenWindow s{std::move(w), {}};
        // A window that closed since the list was read is drawn as a frame alone.
        Picture(s.window.handle, s.picture);
        shown.push_back(std::move(s));
    }
    return SaveBitmap(DrawScreen(shown, trays), png);
}

uint32_t ListTrays(std::vector<TrayListing>& trays) {
    std::vector<uint8_t> reply;
    if (uint32_t e = Call(TrayRequest::eList, {}, reply)) return e;
    IpcReader r(reply);
    return DecodeList(r, trays) && r.Finish() ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

uint32_t ClickTrayIcon(uint32_t pid, uint64_t owner, uint32_t id, uint32_t mouseMessage) {
    return Status(TrayRequest::eClick, EncodePayload(TrayClick{pid, owner, id, mouseMessage}));
}

uint32_t WaitForTrayMenu(std::chrono::milliseconds wait) {
    const uint32_t e = Status(TrayRequest::eWaitMenu, U32Payload(WaitMs(wait)));
    return e == WAIT_TIMEOUT ? ERROR_TIMEOUT : e;
}

uint32_t ChooseTrayMenuItem(uint32_t item) { return Status(TrayRequest::eChoose, U32Payload(item)); }

uint32_t SaveTrayPng(const std::filesystem::path& png) {
    std::vector<TrayListing> trays;
    if (uint32_t e = ListTrays(trays)) return e;
    return SaveBitmap(DrawPublishedTray(trays), png);
}

uint32_t OpenedAddresses(std::vector<OpenedAddress>& opened) {
    std::vector<uint8_t> reply;
    if (uint32_t e = Call(DesktopRequest::eListOpenedAddresses, {}, reply)) return e;
    IpcReader r(reply);
    std::vector<OpenedAddressRecord> records;
    if (!DecodeList(r, records) || !r.Finish()) return ERROR_INVALID_DATA;
    opened.clear();
    for (auto& record : records) opened.push_back(OpenedAddress{record.pid, std::move(record.address)});
    return ERROR_SUCCESS;
}

std::string ErrorText(uint32_t error) {
    switch (error) {
    case ERROR_SUCCESS: return "done";
    case ERROR_ACCESS_DENIED: return "the window belongs to another user";
    case ERROR_INVALID_WINDOW_HANDLE: return "the window is gone";
    case ERROR_NOT_FOUND: return "no such control or item";
    case ERROR_INVALID_STATE: return "the control is hidden or disabled";
    case ERROR_NOT_SUPPORTED: return "the control does not take that";
    case ERROR_TIMEOUT: return "the wait ran out";
    case ERROR_SERVICE_NOT_ACTIVE: return "no desktop endpoint on this machine (is devicesd running?)";
    case ERROR_WRITE_FAULT: return "the picture could not be written";
    case ERROR_INVALID_DATA: return "the desktop endpoint answered something unreadable";
    default: return "error " + std::to_string(error);
    }
}

}  // namespace Desktop
