// Brings up the machine's print path in the spooler daemon: the printers
// the device service serves are reached through the USB port monitor, and
// every installed printer on a USB port whose language monitor is in the
// system directory is opened through it.
#pragma once

#include <memory>

#include "Machine/spooler/MonitorHost.h"
#include "Platform/ipc/IpcTransport.h"

// `devices` reaches the device service (null: only devices of this
// process). Answers the number of printers attached.
size_t StartPrintQueues(SpoolerService& service, MonitorHost& host, std::shared_ptr<IpcTransport> devices);

// A printer installed while the daemon runs: a USB port is opened through
// the language monitor as at the start. Win32 errors of MonitorHost.
DWORD AttachAddedPrinter(MonitorHost& host, const std::shared_ptr<IpcTransport>& devices, const std::u16string& name,
                         const std::u16string& port);

// The language monitor of the product's queues.
inline constexpr char16_t kLanguageMonitorDll[] = u"QRNLM.dll";
