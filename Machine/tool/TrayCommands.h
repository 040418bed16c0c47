// The machine tool's tray commands: the tray of the running machine as its
// processes publish it on the desktop endpoint (devicesd hosts it).
//   machine [--root DIR] tray show [--png FILE]
//   machine [--root DIR] tray click left|right|double [--icon N] [--menu ID|TEXT]
// Icons are numbered from 1, left to right; a click with --menu waits for
// the menu the click opens and chooses the item by its command id or its text.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Machine/desktop/DesktopPictures.h"
#include "Platform/ipc/IpcTransport.h"
#include "Platform/shell/TrayProtocol.h"
#include "Platform/ui/UiTypes.h"

struct TrayCommand {
    enum class Kind { eShow, eClick };
    Kind kind = Kind::eShow;
    std::optional<std::filesystem::path> png;
    UINT mouseMessage = 0;
    size_t icon = 1;
    std::optional<std::u16string> menuItem;
};

// The words after the tool's options, "tray" first; nullopt, with `error`
// saying what is wrong, for anything else.
std::optional<TrayCommand> ParseTrayCommand(const std::vector<std::string>& words, std::string& error);

// Asks the desktop endpoint behind `transport`; what it shows or did goes to
// `out`. Exit status 0, or 1 with the reason on `err`.
int RunTrayCommand(const TrayCommand& command, IpcTransport& transport, std::ostream& out, std::ostream& err);

// The tool's entry: true when the command line names the tray, with
// `status` its exit status (2 for a usage error).
bool RunTrayCommandLine(int argc, char** argv, int& status);
