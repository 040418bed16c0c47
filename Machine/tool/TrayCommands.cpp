// The machine tool's tray commands.
#include "Machine/tool/TrayCommands.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "Machine/tool/ToolCommandLine.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/ui/WinUser.h"

namespace {

constexpr const char* kUsage =
    "usage: machine [--root DIR] tray show [--png FILE]\n"
    "       machine [--root DIR] tray click left|right|double [--icon N] [--menu ID|TEXT]\n";
// How long, in milliseconds, a click with --menu asks the endpoint to wait for a menu to open.
constexpr uint32_t kMenuWaitMs = 10'000;

// Fetches every process's published tray. A failed call returns its error, and a reply that
// DecodeList or Finish rejects gives ERROR_INVALID_DATA.
DWORD List(IpcTransport& transport, std::vector<TrayListing>& trays) {
    std::vector<uint8_t> reply;
    if (DWORD e = transport.Call(static_cast<uint16_t>(TrayRequest::eList), {}, reply)) return e;
    IpcReader r(reply);
    return DecodeList(r, trays) && r.Finish() ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

// Sends one request whose reply is a single status word. That status, 0 on success, is the result,
// and a reply that does not decode gives ERROR_INVALID_DATA.
DWORD Ask(IpcTransport& transport, TrayRequest request, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> reply;
    if (DWORD e = transport.Call(static_cast<uint16_t>(request), payload, reply)) return e;
    uint32_t status = 0;
    return DecodeU32Payload(reply, status) ? status : ERROR_INVALID_DATA;
}

// A menu item's text as the user reads it: without its '&' marks.
std::u16string Readable(std::u16string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An '&' is dropped and the character after it stays, so &Open reads Open and && reads &.
        // A final '&' is kept.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Items with id 0 never match. Otherwise the first item whose readable text equals `wanted`
// without regard to case, or whose decimal id equals it, is chosen, so 12 finds id 12 or an item
// titled 12.
std::optional<uint32_t> FindItem(const TrayState& state, const std::u16string& wanted) {
    for (const auto& item : state.menuItems)
        if (item.id != 0 && (EqualsNoCase(Readable(item.text), wanted) || Utf8ToUtf16(std::to_string(item.id)) == wanted))
            return item.id;
    return std::nullopt;
}

std::string Message(DWORD e) {
    switch (e) {
    case RPC_S_SERVER_UNAVAILABLE: return "no desktop endpoint on this machine (is devicesd running?)";
    case ERROR_NOT_FOUND: return "no such icon or menu item";
    case ERROR_ACCESS_DENIED: return "the tray belongs to another user";
    case WAIT_TIMEOUT: return "no menu opened";
    default: return "error " + std::to_string(e);
    }
}

// Prints the icons numbered from 1 and the items of any open menu. With --png it then draws the
// published tray into a bitmap, saves it, and deletes the bitmap whether or not saving worked.
int Show(const TrayCommand& command, const std::vector<TrayListing>& trays, std::ostream& out, std::ostream& err) {
    const auto icons = AllIcons(trays);
    if (icons.empty()) out << "The tray is empty.\n";
    for (size_t i = 0; i < icons.size(); ++i)
        out << "  " << i + 1 << "  \"" << Utf16ToUtf8(icons[i].icon->tip) << "\"  (process " << icons[i].pid
            << ", icon " << icons[i].icon->id << ")\n";
    if (const TrayListing* menu = WithOpenMenu(trays)) {
        out << "Menu open (process " << menu->pid << "):\n";
        for (const auto& item : menu->state.menuItems)
            if (item.id != 0) out << "    " << item.id << "  " << Utf16ToUtf8(Readable(item.text)) << "\n";
    }
    if (!command.png) return 0;
    HBITMAP picture = DrawPublishedTray(trays);
    const bool saved = SaveBitmapToPng(picture, *command.png);
    DeleteObject(picture);
    if (!saved) {
        err << "machine tray show: cannot write " << command.png->string() << "\n";
        return 1;
    }
    out << "Tray picture: " << command.png->string() << "\n";
    return 0;
}

int Click(const TrayCommand& command, IpcTransport& transport, const std::vector<TrayListing>& trays,
          std::ostream& out, std::ostream& err) {
    const auto icons = AllIcons(trays);
    // command.icon is 1-based, so 0 or a number past the last icon is refused before anything is
    // sent.
    if (command.icon < 1 || command.icon > icons.size()) {
        err << "machine tray click: there is no icon " << command.icon << " (the tray has " << icons.size() << ")\n";
        return 1;
    }
    const ShownIcon& target = icons[command.icon - 1];
    // The click names the icon by process, owner and id, together with the mouse message chosen at
    // parsing.
    const TrayClick click{target.pid, target.icon->owner, target.icon->id, command.mouseMessage};
    if (DWORD e = Ask(transport, TrayRequest::eClick, EncodePayload(click))) {
        err << "machine tray click: " << Message(e) << "\n";
        return 1;
    }
    out << "Clicked icon " << command.icon << " \"" << Utf16ToUtf8(target.icon->tip) << "\"\n";
    if (!command.menuItem) return 0;

    std::vector<TrayListing> now;
    // After the click, the endpoint is asked to wait up to kMenuWaitMs for a menu. The trays are
    // then listed again to find that menu.
    DWORD e = Ask(transport, TrayRequest::eWaitMenu, U32Payload(kMenuWaitMs));
    if (!e) e = List(transport, now);
    const TrayListing* menu = e ? nullptr : WithOpenMenu(now);
    if (!menu) {
        // A wait and a listing that both succeed but show no open menu are reported as
        // WAIT_TIMEOUT.
        err << "machine tray click: " << Message(e ? e : WAIT_TIMEOUT) << "\n";
        return 1;
    }
    const auto item = FindItem(menu->state, *command.menuItem);
    // When nothing matches, the menu's items with a nonzero id are listed on `err` so the user can
    // pick one.
    if (!item) {
        err << "machine tray click: the menu has no item \"" << Utf16ToUtf8(*command.menuItem) << "\"; it has:\n";
        for (const auto& i : menu->state.menuItems)
            if (i.id != 0) err << "    " << i.id << "  " << Utf16ToUtf8(Readable(i.text)) << "\n";
        return 1;
    }
    if ((e = Ask(transport, TrayRequest::eChoose, U32Payload(*item)))) {
        err << "machine tray click: " << Message(e) << "\n";
        return 1;
    }
    out << "Chose menu item " << *item << "\n";
    return 0;
}

}  // namespace

// Expects tray then show, or tray click and a button word. Options follow in pairs, from the
// fourth word for click and from the third for show.
std::optional<TrayCommand> ParseTrayCommand(const std::vector<std::string>& words, std::string& error) {
    TrayCommand c;
    if (words.size() < 2 || words[0] != "tray") {
        error = "tray show or tray click";
        return std::nullopt;
    }
    size_t at = 2;
    if (words[1] == "show") {
        c.kind = TrayCommand::Kind::eShow;
    } else if (words[1] == "click" && words.size() > 2) {
        c.kind = TrayCommand::Kind::eClick;
        const std::string& button = words[2];
        // left and right send the button-up message; double sends the left double-click message.
        if (button == "left") c.mouseMessage = WM_LBUTTONUP;
        else if (button == "right") c.mouseMessage = WM_RBUTTONUP;
        else if (button == "double") c.mouseMessage = WM_LBUTTONDBLCLK;
        else {
            error = "a click is left, right or double, not " + button;
            return std::nullopt;
        }
        at = 3;
    } else {
        error = "tray show or tray click left|right|double";
        return std::nullopt;
    }
    for (; at < words.size(); at += 2) {
        const std::string& option = words[at];
        if (at + 1 >= words.size()) {
            error = option + " wants a value";
            return std::nullopt;
        }
        const std::string& value = words[at + 1];
        if (option == "--png" && c.kind == TrayCommand::Kind::eShow) {
            // The PNG path is made absolute against the current directory at parse time.
            c.png = std::filesystem::absolute(value);
        } else if (option == "--icon" && c.kind == TrayCommand::Kind::eClick) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(value.c_str(), &end, 10);
            // The number must be all decimal digits and lie from 1 to 1000.
            if (value.empty() || *end || n == 0 || n > 1000) {
                error = "--icon takes an icon number from 1";
                return std::nullopt;
            }
            c.icon = n;
        } else if (option == "--menu" && c.kind == TrayCommand::Kind::eClick) {
            c.menuItem = Utf8ToUtf16(value);
        } else {
            error = "unknown option " + option;
            return std::nullopt;
        }
    }
    return c;
}

// Both commands start from one listing of the trays. A failure there ends with status 1 before
// show or click runs.
int RunTrayCommand(const TrayCommand& command, IpcTransport& transport, std::ostream& out, std::ostream& err) {
    std::vector<TrayListing> trays;
    if (DWORD e = List(transport, trays)) {
        err << "machine tray: " << Message(e) << "\n";
        return 1;
    }
    return command.kind == TrayCommand::Kind::eShow ? Show(command, trays, out, err)
                                                    : Click(command, transport, trays, out, err);
}

// Returns false, leaving `status` untouched, when the command words do not start with tray, so
// other command groups can try them. --root is applied before parsing.
bool RunTrayCommandLine(int argc, char** argv, int& status) {
    const std::vector<std::string> words = CommandWords(argc, argv);
    if (words.empty() || words[0] != "tray") return false;
    UseRootOption(argc, argv);
    std::string error;
    const auto command = ParseTrayCommand(words, error);
    if (!command) {
        std::cerr << "machine: " << error << "\n" << kUsage;
        status = 2;
        return true;
    }
    // The client is given a function that yields the desktop service's socket path.
    IpcSocketClient transport([] { return ServiceSocketPath(kDesktopServiceName); });
    status = RunTrayCommand(*command, transport, std::cout, std::cerr);
    return true;
}
