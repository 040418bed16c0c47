// The machine tool's device commands: the controls and state of the
// simulated printer, camera and card readers of a running device service (devicesd).
//   machine [--root DIR] printer show|plug|unplug|busy|idle|error <code>|clear|ribbon <prints>
//   machine [--root DIR] camera plug [--read-only] [--packet-size N] [quirks] <folder>|unplug|show
//   machine [--root DIR] card insert <folder> [--reader printer|other]|remove [--reader printer|other]|show
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Machine/devices/service/DeviceProtocol.h"
#include "Platform/ipc/IpcTransport.h"

struct DeviceCommand {
    enum class Kind { ePrinterShow, ePrinterControl, eCameraShow, eCameraControl, eCardShow, eCardControl };
    Kind kind = Kind::ePrinterShow;
    std::string text;  // the command as typed ("printer error"), for messages
    PrinterAction printerAction = PrinterAction::eIdle;
    uint32_t printerArg = 0;
    CameraControlRequest camera;
    CardControlRequest card;
};

// 'ParseDeviceCommand()' - the words after the tool's options, the device
// name first. A camera's or card's folder that is not a machine path (C:\...) is made
// absolute against the current directory, since the service runs elsewhere.
// nullopt, with `error` saying what is wrong, for anything else.
std::optional<DeviceCommand> ParseDeviceCommand(const std::vector<std::string>& words, std::string& error);

// 'RunDeviceCommand()' - asks the service behind `transport`; what it shows
// or did goes to `out`. Exit status 0, or 1 with the reason on `err`.
int RunDeviceCommand(const DeviceCommand& command, IpcTransport& transport, std::ostream& out, std::ostream& err);

// 'RunDeviceCommandLine()' - the tool's entry: true when the command line
// names a device command, with `status` its exit status (2 for a usage
// error); false, having changed nothing, for any other command.
bool RunDeviceCommandLine(int argc, char** argv, int& status);
