// Lays PRINTER_INFO_<level> records out in a caller's buffer as the spooler
// does: the array of structures first, then every text and DEVMODE they
// point to, all inside the buffer so the caller frees one block.
#pragma once

#include <optional>
#include <span>

#include "Platform/base/WinTypes.h"
#include "Platform/spooler/SpoolerProtocol.h"

// Levels GetPrinterW answers (1, 2, 8) and EnumPrintersW answers (1, 2).
bool IsGetPrinterLevel(DWORD level);
bool IsEnumPrintersLevel(DWORD level);

// Bytes the layout of these records needs at `level`; nullopt for a level
// with no layout or a size beyond a DWORD.
std::optional<DWORD> PrinterInfoSize(DWORD level, std::span<const PrinterRecord> printers);

// Writes the layout into `buffer`, which holds at least PrinterInfoSize bytes.
void PackPrinterInfo(DWORD level, std::span<const PrinterRecord> printers, BYTE* buffer);
