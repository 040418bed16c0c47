// PRINTER_INFO_1W / _2W / _8W layout in the caller's buffer.
#include "Platform/spooler/PrinterInfoLayout.h"

#include <cstring>
#include <limits>
#include <string>

#include "Platform/spooler/CallerBufferLayout.h"
#include "Platform/spooler/Winspool.h"

namespace {

// Size of one structure at the given level. The value 0 marks a level with no layout, and
// PrinterInfoSize turns that into nullopt.
size_t StructBytes(DWORD level) {
    switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 8: return sizeof(PRINTER_INFO_8W);
    default: return 0;
    }
}

// Runs for both passes. With a null buffer it only counts bytes, and with a real buffer it writes
// them. Both passes go through the same calls in the same order, so the size reported matches the
// bytes later written. The structure array is reserved up front (structure size times the number
// of printers), and every text and DEVMODE is placed after it.
size_t Lay(DWORD level, std::span<const PrinterRecord> printers, BYTE* buffer) {
    CallerBufferLayout l(buffer, StructBytes(level) * printers.size());
    for (size_t i = 0; i < printers.size(); ++i) {
        const PrinterRecord& p = printers[i];
        if (level == 1) {
            PRINTER_INFO_1W s{};
            s.Flags = PRINTER_ENUM_ICON8;
            // The description joins name, driver and location with commas. For example, name "P",
            // driver "Varnel 770" and location "desk" give "P,Varnel 770,desk".
            s.pDescription = l.Text(p.name + u"," + p.driverName + u"," + p.location);
            s.pName = l.Text(p.name);
            s.pComment = l.Text(p.comment);
            l.Struct(i, s);
        } else if (level == 2) {
            PRINTER_INFO_2W s{};
            // The server name and security descriptor stay null rather than pointing into the
            // buffer.
            s.pServerName = nullptr;
            s.pPrinterName = l.Text(p.name);
            s.pShareName = l.Text(p.shareName);
            s.pPortName = l.Text(p.portName);
            s.pDriverName = l.Text(p.driverName);
            s.pComment = l.Text(p.comment);
            s.pLocation = l.Text(p.location);
            s.pDevMode = l.DevMode(p.devMode);
            s.pSepFile = l.Text(p.sepFile);
            s.pPrintProcessor = l.Text(p.printProcessor);
            s.pDatatype = l.Text(p.datatype);
            s.pParameters = l.Text(p.parameters);
            s.pSecurityDescriptor = nullptr;
            s.Attributes = p.attributes;
            s.Priority = p.priority;
            s.DefaultPriority = p.defaultPriority;
            s.StartTime = p.startTime;
            s.UntilTime = p.untilTime;
            s.Status = p.status;
            s.cJobs = p.jobs;
            s.AveragePPM = p.averagePpm;
            l.Struct(i, s);
        } else if (level == 8) {
            PRINTER_INFO_8W s{};
            s.pDevMode = l.DevMode(p.devMode);
            l.Struct(i, s);
        }
    }
    return l.size();
}

}  // namespace

bool IsGetPrinterLevel(DWORD level) { return level == 1 || level == 2 || level == 8; }
bool IsEnumPrintersLevel(DWORD level) { return level == 1 || level == 2; }

std::optional<DWORD> PrinterInfoSize(DWORD level, std::span<const PrinterRecord> printers) {
    // Checked first because an unknown level lays out nothing and would report 0, which looks like
    // a valid empty answer.
    if (StructBytes(level) == 0) return std::nullopt;
    const size_t size = Lay(level, printers, nullptr);
    // The layout is counted in size_t. A total that does not fit in a DWORD fails here instead of
    // being truncated by the cast.
    if (size > std::numeric_limits<DWORD>::max()) return std::nullopt;
    return static_cast<DWORD>(size);
}

void PackPrinterInfo(DWORD level, std::span<const PrinterRecord> printers, BYTE* buffer) {
    // The buffer must have been sized by PrinterInfoSize for the same level and the same records.
    // The returned size is not needed here.
    Lay(level, printers, buffer);
}
