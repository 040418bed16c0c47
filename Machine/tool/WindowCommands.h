// The machine tool's window commands: every program's windows on the
// running machine's desktop (devicesd hosts its endpoint), read and acted on
// as a person at the screen would.
//   machine [--root DIR] window list
//   machine [--root DIR] window show WINDOW [--png FILE]
//   machine [--root DIR] window click WINDOW ID
//   machine [--root DIR] window type WINDOW ID TEXT
//   machine [--root DIR] window choose WINDOW ID N [--add]
//   machine [--root DIR] window check WINDOW ID on|off
//   machine [--root DIR] window key WINDOW|foreground KEY
//   machine [--root DIR] window close WINDOW
//   machine [--root DIR] screen --png FILE
// WINDOW is a title (the topmost window with it) or a handle (0x...); ID a
// control's id; N an item's number from 0; KEY a key's name (Enter, Escape,
// F11, A ...) or its virtual-key code.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"

struct WindowCommand {
    enum class Kind { eList, eShow, eClick, eType, eChoose, eCheck, eKey, eClose, eScreen };
    Kind kind = Kind::eList;
    std::string window;  // a title, a handle, or "foreground" for a key
    int32_t control = 0;
    std::u16string text;
    int32_t index = 0;
    bool add = false;
    bool checked = false;
    WORD key = 0;
    std::optional<std::filesystem::path> png;
};

// The words after the tool's options, "window" or "screen" first; nullopt,
// with `error` saying what is wrong, for anything else.
std::optional<WindowCommand> ParseWindowCommand(const std::vector<std::string>& words, std::string& error);

// Runs the command on the machine's desktop; what it shows or did goes to
// `out`. Exit status 0, or 1 with the reason on `err`.
int RunWindowCommand(const WindowCommand& command, std::ostream& out, std::ostream& err);

// The tool's entry: true when the command line names a window command, with
// `status` its exit status (2 for a usage error).
bool RunWindowCommandLine(int argc, char** argv, int& status);
