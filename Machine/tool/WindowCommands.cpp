// The machine tool's window commands.
#include "Machine/tool/WindowCommands.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <iostream>

#include "Machine/desktop/DesktopClient.h"
#include "Machine/desktop/KeyNames.h"
#include "Machine/desktop/user/ProgramProcesses.h"
#include "Machine/tool/ToolCommandLine.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"

namespace {

constexpr const char* kUsage =
    "usage: machine [--root DIR] window list\n"
    "       machine [--root DIR] window show WINDOW [--png FILE]\n"
    "       machine [--root DIR] window click WINDOW ID\n"
    "       machine [--root DIR] window type WINDOW ID TEXT      (replaces the control's text)\n"
    "       machine [--root DIR] window choose WINDOW ID N [--add]\n"
    "       machine [--root DIR] window check WINDOW ID on|off\n"
    "       machine [--root DIR] window key WINDOW|foreground KEY\n"
    "       machine [--root DIR] window close WINDOW\n"
    "       machine [--root DIR] screen --png FILE\n"
    "WINDOW is a window's title or its handle (0x...), ID a control's id, N an item from 0,\n"
    "KEY a key's name (Enter, Escape, Tab, F11, A ...) or its virtual-key code.\n";

using Kind = WindowCommand::Kind;

// A window verb with the count of words it needs after it; any further words may only be that
// verb's options.
struct Verb {
    std::string_view word;
    Kind kind;
    size_t arguments;  // after the verb
};

// Required words per verb: type, choose and check take WINDOW, ID and a third word; click and key
// take two; show and close take one; list takes none.
constexpr Verb kVerbs[] = {
    {"list", Kind::eList, 0},   {"show", Kind::eShow, 1},     {"click", Kind::eClick, 2}, {"type", Kind::eType, 3},
    {"choose", Kind::eChoose, 3}, {"check", Kind::eCheck, 3}, {"key", Kind::eKey, 2},     {"close", Kind::eClose, 1},
};

// Parses a whole word as a decimal int32. So -3 is accepted, while 7x, +7 or a value past the
// int32 range is not.
std::optional<int32_t> Number(const std::string& word) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Only a lowercase 0x prefix followed by at least one hex digit names a handle, and 0 never does.
// For example, 0x1A2B gives 6699.
std::optional<uint64_t> HandleIn(const std::string& word) {
    if (word.size() < 3 || word.rfind("0x", 0) != 0) return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data() + 2, word.data() + word.size(), value, 16);
    if (error != std::errc() || end != word.data() + word.size() || value == 0) return std::nullopt;
    return value;
}

// Writes lowercase hex after 0x, so 6699 prints as 0x1a2b. 24 chars hold the 16 digits of any
// 64-bit value.
std::string Hex(uint64_t value) {
    char text[24];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, 16);
    (void)error;
    return "0x" + std::string(text, end);
}

std::string Quoted(std::u16string_view text) { return "\"" + Utf16ToUtf8(text) + "\""; }

// Gives position, then size, so a RECT from 10,20 to 110,70 gives at 10,20 100x50.
std::string Place(const RECT& r) {
    return "at " + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// Prints one window's line, then each control, with nested controls indented further. A control's
// list items are numbered from 0, and selected ones are starred.
void PrintWindow(const Desktop::Window& w, std::ostream& out) {
    // An open popup menu has no handle or title of its own; its items are its controls.
    if (w.className == kMenuWindowClass) out << "Menu";
    else out << "Window " << Hex(w.handle) << " " << Quoted(w.title);
    out << " (" << Utf16ToUtf8(w.program) << ", process "
        << w.pid << ") " << (w.shown ? "shown" : "hidden") << (w.enabled ? "" : ", disabled")
        << (w.foreground ? ", foreground" : "") << ", " << Place(w.rect) << "\n";
    for (const auto& c : w.controls) {
        out << "  " << (c.parent ? "    " : "") << c.id << "  " << Utf16ToUtf8(c.className) << " " << Quoted(c.text);
        // A negative check means the control has no box; 1 prints [x], 2 prints [-], and anything
        // else prints [ ].
        if (c.check >= 0) out << (c.check == 1 ? " [x]" : c.check == 2 ? " [-]" : " [ ]");
        if (!c.shown) out << ", hidden";
        if (!c.enabled) out << ", disabled";
        out << ", " << Place(c.rect) << "\n";
        for (size_t i = 0; i < c.items.size(); ++i) {
            const bool selected = std::find(c.selected.begin(), c.selected.end(), static_cast<int32_t>(i)) != c.selected.end();
            out << "        " << i << (selected ? " * " : "   ") << Quoted(c.items[i]) << "\n";
        }
    }
}

// The window a command names: its handle, or the one window with its title
// (a shown one before hidden ones). A title that several windows share names
// none of them: the handles tell them apart.
uint32_t Resolve(const std::string& word, uint64_t& handle, std::string& why) {
    // A handle is taken as written, without checking that a window has it.
    if (const auto named = HandleIn(word)) {
        handle = *named;
        return ERROR_SUCCESS;
    }
    std::vector<Desktop::Window> windows;
    if (uint32_t e = Desktop::List(windows)) return e;
    const std::u16string title = Utf8ToUtf16(word);
    // Titles match exactly, case included. Hidden windows are looked at only when no shown window
    // has the title.
    for (const bool shown : {true, false}) {
        std::vector<const Desktop::Window*> titled;
        for (const auto& w : windows)
            if (w.title == title && w.shown == shown) titled.push_back(&w);
        if (titled.size() == 1) {
            handle = titled[0]->handle;
            return ERROR_SUCCESS;
        }
        if (titled.empty()) continue;
        // The reason lists each candidate's handle, program and process so the user can pick one.
        why = std::to_string(titled.size()) + (shown ? " shown" : " hidden") + " windows are titled \"" + word + "\":";
        for (const auto* w : titled)
            why += " " + Hex(w->handle) + " (" + Utf16ToUtf8(w->program) + ", process " + std::to_string(w->pid) + ")";
        why += "; name one by its handle";
        return ERROR_NOT_FOUND;
    }
    why = "there is no window titled \"" + word + "\"";
    return ERROR_NOT_FOUND;
}

// A picture that cannot be written fails with the system's word on the file.
uint32_t SavePicture(const std::filesystem::path& png, const std::function<uint32_t()>& save, std::string& why) {
    // The path is checked before saving. A write fault from the save is explained by checking
    // again, while any other error leaves `why` empty for Fail to fill from Desktop::ErrorText.
    if (why = WhyPictureUnwritable(png); !why.empty()) return ERROR_WRITE_FAULT;
    const uint32_t error = save();
    if (error == ERROR_WRITE_FAULT) why = WhyPictureUnwritable(png);
    return error;
}

// The prefix names screen for the screen command and window for every other kind. An empty `why`
// prints the error's own text.
int Fail(const WindowCommand& command, std::ostream& err, uint32_t error, const std::string& why = {}) {
    err << "machine " << (command.kind == Kind::eScreen ? "screen" : "window") << ": "
        << (why.empty() ? Desktop::ErrorText(error) : why) << "\n";
    return 1;
}

int List(const WindowCommand& command, std::ostream& out, std::ostream& err) {
    std::vector<Desktop::Window> windows;
    if (uint32_t e = Desktop::List(windows)) return Fail(command, err, e);
    // An empty desktop says so and still returns 0.
    if (windows.empty()) out << "The desktop has no windows.\n";
    for (const auto& w : windows) PrintWindow(w, out);
    return 0;
}

int Screen(const WindowCommand& command, std::ostream& out, std::ostream& err) {
    std::string why;
    if (uint32_t e = SavePicture(*command.png, [&] { return Desktop::SaveScreenPng(*command.png); }, why))
        return Fail(command, err, e, why);
    out << "Screen picture: " << command.png->string() << "\n";
    return 0;
}

// The command on one window; what it did, said.
uint32_t Act(const WindowCommand& c, uint64_t window, std::ostream& out, std::string& why) {
    // Runs after the window is resolved and reports on `out` only when the desktop call returned
    // 0. list and screen never reach here; they give ERROR_INVALID_PARAMETER.
    switch (c.kind) {
    case Kind::eShow: {
        Desktop::Window described;
        if (uint32_t e = Desktop::Describe(window, described)) return e;
        PrintWindow(described, out);
        // With --png the description is printed first, so a picture that fails still leaves the
        // window's listing on `out`.
        if (!c.png) return ERROR_SUCCESS;
        if (uint32_t e = SavePicture(*c.png, [&] { return Desktop::SaveWindowPng(window, *c.png); }, why)) return e;
        out << "Window picture: " << c.png->string() << "\n";
        return ERROR_SUCCESS;
    }
    case Kind::eClick:
        if (uint32_t e = Desktop::Click(window, c.control)) return e;
        out << "Clicked " << c.control << "\n";
        return ERROR_SUCCESS;
    case Kind::eType:
        if (uint32_t e = Desktop::SetText(window, c.control, c.text)) return e;
        out << "Typed " << Quoted(c.text) << " into " << c.control << "\n";
        return ERROR_SUCCESS;
    case Kind::eChoose:
        if (uint32_t e = Desktop::Choose(window, c.control, c.index, c.add)) return e;
        out << "Chose item " << c.index << " of " << c.control << "\n";
        return ERROR_SUCCESS;
    case Kind::eCheck:
        if (uint32_t e = Desktop::Check(window, c.control, c.checked)) return e;
        out << (c.checked ? "Ticked " : "Cleared ") << c.control << "\n";
        return ERROR_SUCCESS;
    case Kind::eKey:
        if (uint32_t e = Desktop::Key(window, c.key)) return e;
        out << "Pressed key " << c.key << "\n";
        return ERROR_SUCCESS;
    case Kind::eClose:
        if (uint32_t e = Desktop::Close(window)) return e;
        out << "Closed " << Hex(window) << "\n";
        return ERROR_SUCCESS;
    case Kind::eList:
    case Kind::eScreen: break;
    }
    return ERROR_INVALID_PARAMETER;
}

}  // namespace

// screen takes exactly --png and a file. Window verbs are looked up in kVerbs, their options are
// read after the required words, and then the words are checked by kind.
std::optional<WindowCommand> ParseWindowCommand(const std::vector<std::string>& words, std::string& error) {
    WindowCommand c;
    if (!words.empty() && words[0] == "screen") {
        if (words.size() != 3 || words[1] != "--png") {
            error = "screen --png FILE";
            return std::nullopt;
        }
        c.kind = Kind::eScreen;
        c.png = std::filesystem::absolute(words[2]);
        return c;
    }
    const Verb* verb = nullptr;
    if (words.size() >= 2 && words[0] == "window")
        for (const auto& v : kVerbs)
            if (words[1] == v.word) verb = &v;
    if (!verb) {
        error = "window list|show|click|type|choose|check|key|close";
        return std::nullopt;
    }
    c.kind = verb->kind;
    std::vector<std::string> rest(words.begin() + 2, words.end());
    // The options that may follow.
    for (size_t at = verb->arguments; at < rest.size(); ++at) {
        // For window show T --png f, rest is T --png f and reading starts at index 1. A --png with
        // no file after it falls through to the unexpected-word error.
        if (c.kind == Kind::eShow && rest[at] == "--png" && at + 1 < rest.size()) {
            c.png = std::filesystem::absolute(rest[++at]);
        } else if (c.kind == Kind::eChoose && rest[at] == "--add") {
            c.add = true;
        } else {
            error = "unexpected " + rest[at] + " after window " + std::string(verb->word);
            return std::nullopt;
        }
    }
    // When rest is shorter than the verb needs, the options loop above read nothing, so the count
    // is checked here.
    if (rest.size() < verb->arguments) {
        error = "window " + std::string(verb->word) + " wants " + std::to_string(verb->arguments) + " words after it";
        return std::nullopt;
    }
    if (verb->arguments == 0) return c;
    c.window = rest[0];
    // key is the only verb whose WINDOW may be the word foreground. Its second word is a key name
    // or code, read by ParseVirtualKey.
    if (c.kind == Kind::eKey) {
        const auto key = ParseVirtualKey(rest[1]);
        if (!key) {
            error = "no key is called " + rest[1];
            return std::nullopt;
        }
        c.key = *key;
        return c;
    }
    if (c.window == "foreground") {
        error = "only a key goes to the foreground window";
        return std::nullopt;
    }
    // show and close stop at the window; the other verbs need a control id.
    if (verb->arguments < 2) return c;
    const auto id = Number(rest[1]);
    if (!id) {
        error = "a control's id is a number, not " + rest[1];
        return std::nullopt;
    }
    c.control = *id;
    // The third word is taken whole as the text and converted to UTF-16.
    if (c.kind == Kind::eType) c.text = Utf8ToUtf16(rest[2]);
    if (c.kind == Kind::eChoose) {
        const auto index = Number(rest[2]);
        // Items count from 0, so a negative index is refused.
        if (!index || *index < 0) {
            error = "an item is a number from 0, not " + rest[2];
            return std::nullopt;
        }
        c.index = *index;
    }
    if (c.kind == Kind::eCheck) {
        if (rest[2] != "on" && rest[2] != "off") {
            error = "a box is checked on or off, not " + rest[2];
            return std::nullopt;
        }
        c.checked = rest[2] == "on";
    }
    return c;
}

// list and screen need no window. A key sent to the foreground skips Resolve and passes window 0
// to Act; every other command resolves its WINDOW first.
int RunWindowCommand(const WindowCommand& command, std::ostream& out, std::ostream& err) {
    if (command.kind == Kind::eList) return List(command, out, err);
    if (command.kind == Kind::eScreen) return Screen(command, out, err);
    uint64_t window = 0;
    std::string why;
    if (!(command.kind == Kind::eKey && command.window == "foreground"))
        if (uint32_t e = Resolve(command.window, window, why)) return Fail(command, err, e, why);
    if (uint32_t e = Act(command, window, out, why)) return Fail(command, err, e, why);
    return 0;
}

// Handles both the window and screen groups and returns false when the words start with neither. A
// usage error prints kUsage and sets status 2.
bool RunWindowCommandLine(int argc, char** argv, int& status) {
    const std::vector<std::string> words = CommandWords(argc, argv);
    if (words.empty() || (words[0] != "window" && words[0] != "screen")) return false;
    UseRootOption(argc, argv);
    std::string error;
    const auto command = ParseWindowCommand(words, error);
    if (!command) {
        std::cerr << "machine: " << error << "\n" << kUsage;
        status = 2;
        return true;
    }
    status = RunWindowCommand(*command, std::cout, std::cerr);
    return true;
}
