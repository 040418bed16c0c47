// The string catalogue and the languages' string files. The catalogue
// (data/lang/catalogue.txt) is the one list of string numbers: each line is
//
//   <number> <arguments> <what the text is for>
//
// where <arguments> is "-" for a plain text or the conversions a formatted
// text takes, in order: "s" a text, "d" a number ("sd": a text, then a
// number). Each language's strings.txt gives "<number> <text>" for exactly
// the catalogue's numbers, and a formatted text must carry exactly those
// conversions, so that no translation can make a format read an argument
// its caller does not pass.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tools/make_respack/SourceText.h"

struct CatalogueEntry {
    uint16_t number = 0;
    std::string arguments;  // "" for a plain text
    std::string meaning;
};

using StringCatalogue = std::map<uint16_t, CatalogueEntry>;
using StringTable = std::map<uint16_t, std::u16string>;

StringCatalogue ReadStringCatalogue(const std::filesystem::path& file, Diagnostics& diag);
StringTable ReadStringTable(const std::filesystem::path& file, Diagnostics& diag);

// The conversions of a format text as catalogue letters ("sd"), or nullopt
// with `error` set for a conversion the formatter does not know. "%%" is a
// literal percent sign and counts as no conversion.
std::optional<std::string> FormatConversions(std::u16string_view text, std::string& error);

// Every catalogue number has a text, every text has a catalogue number, and
// each text's conversions match its entry. A plain text holds no '%' at all.
void CheckStringTable(const StringCatalogue& catalogue, const StringTable& strings,
                      const std::filesystem::path& file, Diagnostics& diag);
