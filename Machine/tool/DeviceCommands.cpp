// The machine tool's printer, camera and card commands over the device service's socket.
#include "Machine/tool/DeviceCommands.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/printer/PrinterUsb.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/tool/MachineState.h"
#include "Machine/tool/PrinterPlug.h"
#include "Machine/tool/ToolCommandLine.h"
#include "Platform/base/Format.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"

namespace {

// Printed after every parse error, below the error's own line.
constexpr const char* kUsage =
    "usage: machine [--root DIR] printer show|plug|unplug|busy|idle|error <code>|clear|ribbon <prints>\n"
    "       machine [--root DIR] camera plug [--read-only] [--packet-size 64|512|1024] [--busy-for <seconds>]\n"
    "                                   [<quirk>...] <folder>\n"
    "                                   |unplug|show\n"
    "       machine [--root DIR] card insert <folder> [--reader printer|other]|remove [--reader printer|other]|show\n"
    "  <code>    an error flag name (paper-out, ribbon-out, cover-open, jam, ribbon-mismatch, head-cooling,\n"
    "            mechanical, head-fault, data) or the flags as a number (0x80)\n"
    "  <prints>  prints left on the ribbon, 0 to 9999\n"
    "  <folder>  the camera card's photos, or the memory card's files: a folder of the host or of the machine (C:\\...);\n"
    "            the camera deletes files there when a program deletes its photos, unless --read-only\n"
    "  <quirk>   --refuse-all-images: GetObjectHandles for every image format is refused (0x2014);\n"
    "            --response-id-zero: responses carry transaction id 0;\n"
    "            --session-ends-with-handle: the session ends when the host's handle closes\n"
    "  --busy-for  for this long after plug-in another program holds the camera: opening it is refused\n"
    "            (a sharing violation), 0 to 3600 seconds\n"
    "  --reader  the card reader inside the printer (the default; drive E:) or the other one (drive F:)\n"
    "The device service (devicesd) must be running for the machine.\n";

// Ties each quirk option to its bit: parsing ORs the bits together and QuirkNames names them back.
struct QuirkOption {
    const char* option;
    uint32_t quirk;
};
constexpr QuirkOption kQuirkOptions[] = {
    {"--refuse-all-images", kCameraQuirkRefuseAllImagesFormat},
    {"--response-id-zero", kCameraQuirkResponseIdZero},
    {"--session-ends-with-handle", kCameraQuirkSessionEndsWithHandle},
};

std::string QuirkNames(uint32_t quirks) {
    std::string names;
    for (const auto& q : kQuirkOptions)
        if (quirks & q.quirk) names += std::string(names.empty() ? "" : ", ") + (q.option + 2);
    return names.empty() ? "none" : names;
}

struct ErrorName {
    const char* name;
    uint16_t flag;
};
// The same table parses "printer error <name>" and names the flags in FlagNames, in this order.
constexpr ErrorName kErrorNames[] = {
    {"paper-out", Printer::Flags::kPaperOut},       {"mechanical", Printer::Flags::kMechanical},
    {"data", Printer::Flags::kDataError},           {"ribbon-out", Printer::Flags::kRibbonOut},
    {"cover-open", Printer::Flags::kCoverOpen},     {"head-fault", Printer::Flags::kHeadFault},
    {"jam", Printer::Flags::kPaperJam},             {"ribbon-mismatch", Printer::Flags::kRibbonMismatch},
    {"head-cooling", Printer::Flags::kHeadCooling},
};
// Upper bound for "printer ribbon", checked by Number and quoted in its error.
constexpr uint32_t kMaxPrints = 9999;

// A whole decimal or 0x-hexadecimal number up to `max`; nothing else.
std::optional<uint32_t> Number(std::string_view text, uint32_t max) {
    int base = 10;
    // The 0x prefix counts only with at least one character after it; "0x" alone is read as
    // decimal and fails, since only its "0" parses.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Refuses an empty text, a sign, any trailing character, a value past 32 bits and anything
    // above max: "0x80" gives 128 and "15" gives 15, while "15a", or "10000" with max 9999, give
    // nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

std::string FlagNames(uint32_t flags) {
    // No flags at all show as "none", without the hex form.
    if (flags == 0) return "none";
    std::string names;
    uint32_t known = 0;
    for (const auto& e : kErrorNames) {
        if (!(flags & e.flag)) continue;
        // known collects the named bits, so whatever bits remain are shown as one "other 0x...."
        // entry after the names.
        known |= e.flag;
        names += (names.empty() ? "" : ", ") + std::string(e.name);
    }
    if (flags & ~known) names += (names.empty() ? "" : ", ") + FormatA("other 0x%04X", {flags & ~known});
    return FormatA("0x%04X (%s)", {flags, names});
}

bool IsDrivePath(std::string_view text) {
    // ASCII letters are lowered with | 0x20; a text shorter than three characters gets d = 0, so
    // the && stops before text[1] and text[2] are read. "C:\Photos" and "c:/x" count, "C:" and
    // "Photos" do not.
    const char d = text.size() >= 3 ? static_cast<char>(text[0] | 0x20) : 0;
    return d >= 'a' && d <= 'z' && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

const char* OperationName(uint16_t code) {
    // Codes not listed show as "operation"; ShowCamera prints the hex code beside the name anyway.
    switch (code) {
    case Camera::kGetDeviceInfo: return "GetDeviceInfo";
    case Camera::kOpenSession: return "OpenSession";
    case Camera::kCloseSession: return "CloseSession";
    case Camera::kGetStorageIDs: return "GetStorageIDs";
    case Camera::kGetStorageInfo: return "GetStorageInfo";
    case Camera::kGetNumObjects: return "GetNumObjects";
    case Camera::kGetObjectHandles: return "GetObjectHandles";
    case Camera::kGetObjectInfo: return "GetObjectInfo";
    case Camera::kGetObject: return "GetObject";
    case Camera::kGetThumb: return "GetThumb";
    case Camera::kDeleteObject: return "DeleteObject";
    default: return "operation";
    }
}

// What starts the device service, from where the machine stands.
std::string WhatToRun() {
    // The first stage the machine lacks decides the advice.
    if (!MachineCreated()) return "(run: machine create, machine install, then machine start)";
    if (!SystemInstalled()) return "(run: machine install, then machine start)";
    return "(run: machine start)";
}

// What a failed request means to the user.
std::string Reason(const DeviceCommand& command, DWORD error) {
    const bool camera = command.kind == DeviceCommand::Kind::eCameraShow ||
                        command.kind == DeviceCommand::Kind::eCameraControl;
    // Only card control counts as a card command here; card show gets the messages of the other
    // commands.
    const bool card = command.kind == DeviceCommand::Kind::eCardControl;
    // The folder appears only in the three path errors; commands other than card control take the
    // camera's.
    const std::string folder = Utf16ToUtf8(card ? command.card.folder : command.camera.folder);
    switch (error) {
    // Nothing listens at the socket: the message adds the machine root, the socket path and what
    // to run.
    case RPC_S_SERVER_UNAVAILABLE:
        return "the device service is not running for the machine at " + MachineRoot().string() +
               " (nothing listens at " + ServiceSocketPath(kDeviceServiceName).string() + ") " + WhatToRun();
    case RPC_S_CALL_FAILED:
        return "the device service broke off the request";
    case ERROR_ACCESS_DENIED:
        return "the device service refused: only its own user or root may use its controls";
    case ERROR_DEV_NOT_EXIST:
        // One error code names three things missing, told apart by the command: the card reader,
        // the camera, else the printer.
        if (card) return "the printer's card reader is not there while the printer is unplugged";
        return camera ? "no camera is plugged in" : "the device service has no printer";
    case ERROR_ALREADY_EXISTS:
        if (card) return "a card is in that reader already (or its drive letter is in use); remove it first";
        // Any command other than card control getting this is told about a camera.
        return "a camera is plugged in already; unplug it first";
    case ERROR_NOT_READY:
        return "there is no card in that reader";
    case ERROR_PATH_NOT_FOUND:
        return "no folder " + folder + " (as the device service sees the machine)";
    case ERROR_DIRECTORY:
        return folder + " is not a folder";
    case ERROR_INVALID_NAME:
        return folder + " is neither an absolute path nor a path of the machine";
    default:
        // Other codes are shown as their number.
        return FormatA("the device service answered error %u", {error});
    }
}

void ShowPrinter(const PrinterShowReply& s, std::ostream& out) {
    out << "printer: " << (s.plugged ? "plugged in at " : "unplugged, at ") << Utf16ToUtf8(s.path) << "\n"
        << "  device ID: " << Utf16ToUtf8(s.deviceId) << "\n"
        << "  errors: " << FlagNames(s.errorFlags) << "\n"
        << "  pages printed: " << s.pagesComplete << ", dropped: " << s.pagesDropped
        << ", documents: " << s.documents << ", bytes taken: " << s.bytesTaken << "\n";
    for (const auto& r : s.rejections) out << "  rejected: " << Utf16ToUtf8(r) << "\n";
    // With no list ever stored, the output ends here instead of printing an empty list.
    if (s.phoneListsStored == 0) {
        out << "  phone list: none stored\n";
        return;
    }
    // Singular or plural by count: "stored 1 time" but "stored 2 times", "1 entry" but "3
    // entries".
    out << "  phone list (stored " << s.phoneListsStored << (s.phoneListsStored == 1 ? " time" : " times") << "): "
        << s.phoneList.size() << (s.phoneList.size() == 1 ? " entry" : " entries") << "\n";
    for (const auto& entry : s.phoneList) out << "    " << Utf16ToUtf8(entry) << "\n";
}

void ShowCamera(const CameraShowReply& s, std::ostream& out) {
    // An empty path means no camera has been plugged in; a path with plugged false is shown as
    // "unplugged, was at".
    if (s.path.empty()) {
        out << "camera: none plugged in\n";
        return;
    }
    // The busy line appears only for a nonzero hold time, and a session id of 0 is shown as
    // "none".
    out << "camera: " << (s.plugged ? "plugged in at " : "unplugged, was at ") << Utf16ToUtf8(s.path) << "\n"
        << "  card: " << Utf16ToUtf8(s.folder) << (s.readOnly ? " (read-only)" : "") << "\n"
        << "  quirks: " << QuirkNames(s.quirks) << "\n"
        << (s.busySeconds ? FormatA("  held by another program for %u s after plug-in\n", {s.busySeconds}) : "")
        << "  objects: " << s.objects << ", packet size: " << s.packetSize << ", session: "
        << (s.sessionId ? FormatA("0x%X", {s.sessionId}) : std::string("none")) << "\n"
        << "  commands: " << s.commandCount << ", faults pending: " << s.faultsPending << "\n";
    for (const auto& c : s.lastCommands)
        out << FormatA("    #%u %s (0x%04X) -> 0x%04X\n", {c.transactionId, OperationName(c.code), c.code, c.response});
    for (const auto& v : s.violations) out << "  host broke the protocol: " << Utf16ToUtf8(v) << "\n";
}

void ShowCards(const CardShowReply& s, std::ostream& out) {
    for (const auto& r : s.readers) {
        out << "card reader " << (r.reader == CardReader::ePrinter ? "printer" : "other") << " ("
            << Utf16ToUtf8(r.driveLetter) << "): ";
        // An absent reader is reported as such before any card in it is considered.
        if (!r.present) out << "not there (the printer is unplugged)";
        else if (r.inserted) out << "card " << Utf16ToUtf8(r.folder);
        else out << "empty";
        out << "\n";
    }
}

// A folder as the service must be told it: a machine path as typed, any
// other made absolute against this process's current directory.
std::optional<std::u16string> ServiceFolder(const std::string& folder, std::string& error) {
    // Drive paths of the machine pass through as typed, without normalizing; any other folder is
    // resolved against this process's current directory, so "photos/../cards" run from /home/u
    // becomes "/home/u/cards".
    if (IsDrivePath(folder)) return Utf8ToUtf16(folder);
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(folder, ec);
    if (ec) {
        // Only a failure fills error; on success it is left as it was.
        error = "cannot make " + folder + " absolute: " + ec.message();
        return std::nullopt;
    }
    return Utf8ToUtf16(absolute.lexically_normal().string());
}

const char* PrinterDone(PrinterAction action) {
    switch (action) {
    case PrinterAction::ePlug: return "plugged in";
    case PrinterAction::eUnplug: return "unplugged";
    case PrinterAction::eBusy: return "busy";
    case PrinterAction::eIdle: return "idle";
    case PrinterAction::eError: return "error set";
    case PrinterAction::eClearError: return "error cleared";
    case PrinterAction::ePrintsRemaining: return "ribbon prints set";
    // Actions not listed are told as "done".
    default: return "done";
    }
}

}  // namespace

std::optional<DeviceCommand> ParseDeviceCommand(const std::vector<std::string>& words, std::string& error) {
    // error is cleared first, so it is empty whenever a command is returned.
    error.clear();
    auto fail = [&](std::string why) -> std::optional<DeviceCommand> {
        error = std::move(why);
        return std::nullopt;
    };
    // A device and a verb are both needed: no words gives "no device named", a lone "printer"
    // gives "no printer command given".
    if (words.size() < 2) return fail(words.empty() ? "no device named" : "no " + words[0] + " command given");
    const std::string& device = words[0];
    const std::string& verb = words[1];
    DeviceCommand c;
    // c.text, such as "camera plug", heads every later error and failure message.
    c.text = device + " " + verb;
    const size_t arguments = words.size() - 2;
    // noArguments copies c as it stands when called, so kind and action must be set before it is
    // called.
    auto noArguments = [&]() { return arguments == 0 ? std::optional<DeviceCommand>(c) : fail(c.text + " takes no argument"); };

    if (device == "printer") {
        // Control is the kind of every printer verb but show.
        c.kind = DeviceCommand::Kind::ePrinterControl;
        if (verb == "show") {
            c.kind = DeviceCommand::Kind::ePrinterShow;
            return noArguments();
        }
        struct Simple {
            const char* verb;
            PrinterAction action;
        };
        static constexpr Simple kSimple[] = {{"plug", PrinterAction::ePlug},
                                             {"unplug", PrinterAction::eUnplug},
                                             {"busy", PrinterAction::eBusy},
                                             {"idle", PrinterAction::eIdle},
                                             {"clear", PrinterAction::eClearError}};
        for (const auto& s : kSimple) {
            if (verb != s.verb) continue;
            c.printerAction = s.action;
            return noArguments();
        }
        if (verb == "error" || verb == "ribbon") {
            // Both verbs take exactly one argument; "printer ribbon" alone, or with two words,
            // fails here.
            if (arguments != 1) return fail(c.text + " takes one argument");
            const std::string& arg = words[2];
            if (verb == "ribbon") {
                // "ribbon 15" gives 15 prints; more than 9999, a sign or a fraction is refused.
                const auto prints = Number(arg, kMaxPrints);
                if (!prints) return fail(FormatA("ribbon prints must be a number from 0 to %u, not \"%s\"", {kMaxPrints, arg}));
                c.printerAction = PrinterAction::ePrintsRemaining;
                c.printerArg = *prints;
                return c;
            }
            c.printerAction = PrinterAction::eError;
            // A flag name wins over a number; only when no name set printerArg is the argument
            // read as flags up to 0xFFFF, such as "0x80".
            for (const auto& e : kErrorNames)
                if (arg == e.name) c.printerArg = e.flag;
            if (c.printerArg == 0) {
                const auto flags = Number(arg, 0xFFFF);
                if (!flags) return fail("unknown printer error \"" + arg + "\"");
                // Zero flags are refused, since clearing has its own verb.
                if (*flags == 0) return fail("error 0 sets no error; use printer clear");
                c.printerArg = *flags;
            }
            return c;
        }
        return fail("unknown printer command \"" + verb + "\"");
    }

    if (device == "camera") {
        c.kind = DeviceCommand::Kind::eCameraControl;
        if (verb == "show") {
            c.kind = DeviceCommand::Kind::eCameraShow;
            return noArguments();
        }
        if (verb == "unplug") {
            c.camera.action = CameraAction::eUnplug;
            return noArguments();
        }
        if (verb == "plug") {
            c.camera.action = CameraAction::ePlug;
            std::optional<std::string> folder;
            // Options may come before or after the folder, in any order; a repeated option sets
            // its value again, and quirks OR together.
            for (size_t i = 2; i < words.size(); ++i) {
                const auto quirk = std::find_if(std::begin(kQuirkOptions), std::end(kQuirkOptions),
                                                [&](const QuirkOption& q) { return words[i] == q.option; });
                if (words[i] == "--read-only") {
                    c.camera.readOnly = true;
                } else if (quirk != std::end(kQuirkOptions)) {
                    c.camera.quirks |= quirk->quirk;
                } else if (words[i] == "--packet-size") {
                    // An option missing its value gets "", which fails the check and is quoted as
                    // "" in the error.
                    const std::string size = i + 1 < words.size() ? words[++i] : "";
                    if (size != "64" && size != "512" && size != "1024")
                        return fail("camera plug --packet-size takes 64, 512 or 1024, not \"" + size + "\"");
                    // stoul cannot fail here, as the text is one of the three values just checked.
                    c.camera.packetSize = static_cast<uint32_t>(std::stoul(size));
                } else if (words[i] == "--busy-for") {
                    const std::string seconds = i + 1 < words.size() ? words[++i] : "";
                    // At most four digits, checked before stoul, so stoul can neither throw nor
                    // overflow; the value is then bounded by kMaxCameraBusySeconds.
                    const bool digits = !seconds.empty() && seconds.size() <= 4 &&
                                        seconds.find_first_not_of("0123456789") == std::string::npos;
                    if (!digits || std::stoul(seconds) > kMaxCameraBusySeconds)
                        return fail("camera plug --busy-for takes 0 to 3600 seconds, not \"" + seconds + "\"");
                    c.camera.busySeconds = static_cast<uint32_t>(std::stoul(seconds));
                } else if (!folder && !words[i].empty() && words[i][0] != '-') {
                    folder = words[i];
                } else {
                    return fail("camera plug takes one folder and its options, not \"" + words[i] + "\"");
                }
            }
            if (!folder) return fail("camera plug needs the folder of the card's photos");
            // ServiceFolder fills error itself when it fails.
            const auto serviceFolder = ServiceFolder(*folder, error);
            if (!serviceFolder) return std::nullopt;
            c.camera.folder = *serviceFolder;
            return c;
        }
        return fail("unknown camera command \"" + verb + "\"");
    }

    if (device == "card") {
        if (verb == "show") {
            c.kind = DeviceCommand::Kind::eCardShow;
            return noArguments();
        }
        if (verb != "insert" && verb != "remove") return fail("unknown card command \"" + verb + "\"");
        c.kind = DeviceCommand::Kind::eCardControl;
        // Both verbs share the --reader loop; only insert accepts a folder word.
        c.card.action = verb == "insert" ? CardAction::eInsert : CardAction::eRemove;
        std::optional<std::string> folder;
        for (size_t i = 2; i < words.size(); ++i) {
            if (words[i] == "--reader") {
                const std::string reader = i + 1 < words.size() ? words[++i] : "";
                if (reader != "printer" && reader != "other")
                    return fail("card " + verb + " --reader takes printer or other, not \"" + reader + "\"");
                c.card.reader = reader == "printer" ? CardReader::ePrinter : CardReader::eOther;
            } else if (verb == "insert" && !folder && !words[i].empty() && words[i][0] != '-') {
                folder = words[i];
            } else {
                return fail("card " + verb + (verb == "insert" ? " takes one folder and --reader" : " takes only --reader") +
                            ", not \"" + words[i] + "\"");
            }
        }
        // Remove needs no folder, so it returns before the folder checks.
        if (verb == "remove") return c;
        if (!folder) return fail("card insert needs the folder of the card's files");
        const auto serviceFolder = ServiceFolder(*folder, error);
        if (!serviceFolder) return std::nullopt;
        c.card.folder = *serviceFolder;
        return c;
    }
    return fail("unknown device \"" + device + "\"");
}

int RunDeviceCommand(const DeviceCommand& command, IpcTransport& transport, std::ostream& out, std::ostream& err) {
    // Every failure is written to err as "machine <device verb>: <reason>" and gives status 1.
    auto failed = [&](DWORD error) {
        err << "machine " << command.text << ": " << Reason(command, error) << "\n";
        return 1;
    };
    switch (command.kind) {
    case DeviceCommand::Kind::ePrinterShow: {
        PrinterShowReply show;
        if (DWORD e = RemotePrinterShow(transport, show)) return failed(e);
        ShowPrinter(show, out);
        return 0;
    }
    case DeviceCommand::Kind::ePrinterControl:
        // printerArg carries the prints or the error flags, and is passed along for the other
        // actions too.
        if (DWORD e = RemotePrinterControl(transport, command.printerAction, command.printerArg)) return failed(e);
        out << "printer: " << PrinterDone(command.printerAction) << "\n";
        return 0;
    case DeviceCommand::Kind::eCameraShow: {
        CameraShowReply show;
        if (DWORD e = RemoteCameraShow(transport, show)) return failed(e);
        ShowCamera(show, out);
        return 0;
    }
    case DeviceCommand::Kind::eCameraControl: {
        if (DWORD e = RemoteCameraControl(transport, command.camera)) return failed(e);
        // After an unplug only a line is printed; after a plug the camera is queried again so the
        // user sees the state the service set up.
        if (command.camera.action != CameraAction::ePlug) {
            out << "camera: unplugged\n";
            return 0;
        }
        CameraShowReply show;
        if (DWORD e = RemoteCameraShow(transport, show)) return failed(e);
        ShowCamera(show, out);
        return 0;
    }
    case DeviceCommand::Kind::eCardShow:
    case DeviceCommand::Kind::eCardControl: {
        // Card control changes a reader first; both kinds then query every reader and print them.
        if (command.kind == DeviceCommand::Kind::eCardControl)
            if (DWORD e = RemoteCardControl(transport, command.card)) return failed(e);
        CardShowReply show;
        if (DWORD e = RemoteCardShow(transport, show)) return failed(e);
        ShowCards(show, out);
        return 0;
    }
    }
    // A kind the switch does not handle is reported through Reason's default, with
    // ERROR_INVALID_PARAMETER's number.
    return failed(ERROR_INVALID_PARAMETER);
}

bool RunDeviceCommandLine(int argc, char** argv, int& status) {
    // The tool's options come first; a device command is one whose first
    // other word names a device. Nothing changes before that is known.
    const std::vector<std::string> words = CommandWords(argc, argv);
    // false leaves the words to the caller's other commands; status is set only when true is
    // returned.
    if (words.empty()) return false;
    const std::string_view device = words[0];
    if (device != "printer" && device != "camera" && device != "card") return false;
    // The root option is applied only once the words are known to be a device command.
    UseRootOption(argc, argv);

    std::string error;
    const auto command = ParseDeviceCommand(words, error);
    if (!command) {
        std::cerr << "machine: " << error << "\n" << kUsage;
        // Parse errors give status 2, with the usage below the message.
        status = 2;
        return true;
    }
    try {
        // The transport is shared because InstallPluggedPrinters takes it after the command has
        // run.
        auto transport = std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDeviceServiceName); });
        status = RunDeviceCommand(*command, *transport, std::cout, std::cerr);
        // A printer plugged into a machine without its queue is installed.
        if (status == 0 && command->kind == DeviceCommand::Kind::ePrinterControl &&
            command->printerAction == PrinterAction::ePlug)
            status = InstallPluggedPrinters(transport, std::cout, std::cerr);
    } catch (const std::exception& e) {
        // Any exception from the transport or the commands is told under the command's text with
        // status 1; the function still returns true, since the command was handled.
        std::cerr << "machine " << command->text << ": " << e.what() << "\n";
        status = 1;
    }
    return true;
}
