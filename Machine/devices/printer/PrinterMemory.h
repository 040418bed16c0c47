// What the host stores in the printer and the printer keeps through losing
// power: the ordering phone list, and how many times one was stored. The
// simulated printer keeps it in a file of its own, so that a printer made
// again (the device service restarted) has it still:
//   stored <count>\n<entries, each ended by ';'>
// The file is the printer's alone (0600) and is replaced whole at each store,
// never left half-written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace Printer {

struct PrinterMemory {
    std::vector<std::string> phoneList;
    uint32_t phoneListsStored = 0;
};

// The memory in the file's text; nullopt for text that is not a memory.
std::optional<PrinterMemory> ParsePrinterMemory(std::string_view text);
std::string FormatPrinterMemory(const PrinterMemory& memory);

// The memory kept in `file`: nullopt when there is none or it cannot be read
// as one (the file is left as it is).
std::optional<PrinterMemory> LoadPrinterMemory(const std::filesystem::path& file);
// Keeps the memory in `file`, making its folder (0700) when it is not there.
std::error_code SavePrinterMemory(const std::filesystem::path& file, const PrinterMemory& memory);

}  // namespace Printer
