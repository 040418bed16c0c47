// What one FindNextPrinterChangeNotification told the printer watcher: the
// change bits, the names of the printers the information speaks of, and
// whether the spooler had to drop some of it.
#pragma once

#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"
#include "Platform/spooler/WinspoolNotify.h"

// Printer names the watcher takes; a longer text is not a printer's name.
constexpr size_t kMaxWatchedNameChars = 255;

struct PrinterChangeReport {
    DWORD change = 0;
    // The information was incomplete: more printers changed than it could hold.
    bool discarded = false;
    // Each printer once, in the order the information names them.
    std::vector<std::u16string> names;
};

// Reads the printer-name entries of `info` (which may be null). An entry
// counts when it is a printer entry of PRINTER_NOTIFY_FIELD_PRINTER_NAME with
// a text of 1 to kMaxWatchedNameChars characters within its cbBuf bytes.
PrinterChangeReport ReadPrinterChanges(DWORD change, const PRINTER_NOTIFY_INFO* info);

// The options of every notification the watcher sets up and reads: the
// printers' names and DEVMODEs, the current data included.
struct WatcherNotifyOptions {
    WORD fields[2] = {PRINTER_NOTIFY_FIELD_PRINTER_NAME, PRINTER_NOTIFY_FIELD_DEVMODE};
    PRINTER_NOTIFY_OPTIONS_TYPE type{PRINTER_NOTIFY_TYPE, 0, 0, 0, 2, fields};
    PRINTER_NOTIFY_OPTIONS options{2, PRINTER_NOTIFY_OPTIONS_REFRESH, 1, &type};
};

// Every change of a printer or the print server.
constexpr DWORD kPrinterChangeFilter = PRINTER_CHANGE_ALL;
