// What follows plugging the printer in: the device installer installs each
// printer device the machine has no print queue for.
#pragma once

#include <iosfwd>
#include <memory>

#include "Platform/ipc/IpcTransport.h"

// 'InstallPluggedPrinters()' - over the device service behind `devices` and
// the machine's spooler; reports on `out`. Exit status 0, or 1 with the
// reason on `err` when an installation failed. Without a spooler nothing is
// installed: a printer is installed when it is plugged in while the spooler runs.
int InstallPluggedPrinters(const std::shared_ptr<IpcTransport>& devices, std::ostream& out, std::ostream& err);
