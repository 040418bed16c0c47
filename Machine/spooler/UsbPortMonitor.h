// The USB port monitor of the machine's spooler: the port monitor table a
// language monitor is opened over. A port ("USB001") is bound to the device
// interface path of the printer on it; the port talks to the printer
// through the device path's pipes (CreateFileW / WriteFile / ReadFile /
// DeviceIoControl), so the printer may be a simulated one in this process
// or one the device service serves.
//
// The port opens the device when it first needs it and again after the
// device went away. Writes and reads run under the port's time-outs. Of the
// device control codes only the device-ID query passes, answered as bare
// text (the class request's length prefix removed).
#pragma once

#include <string>
#include <string_view>

#include "Platform/spooler/Winsplp.h"

namespace UsbPortMonitor {

struct Timeouts {
    DWORD writeMs = 10'000;
    DWORD readMs = 2'000;
};

// The port monitor's table; entries it does not offer are null.
const MONITOR& Table();

// Binds (or rebinds) a port name to a device interface path.
void BindPort(std::u16string_view port, std::u16string_view devicePath);
void UnbindPort(std::u16string_view port);
// Time-outs of ports opened from now on.
void SetTimeouts(Timeouts timeouts);

// Faults for tests: the next `count` writes of every port fail with `error`
// after accepting `accept` bytes (0 count: none).
void InjectWriteFaults(int count, DWORD accept, DWORD error);

}  // namespace UsbPortMonitor
