// The printer-model record: lookups and the diagnostic text form.
#include "Common/Headers/PrinterConfiguration.h"

#include <ios>
#include <utility>

#include "Common/Headers/TSException.h"

// Sets only the two ids; every other field keeps its member default.
PrinterConfiguration::PrinterConfiguration(int vendorId_, int productId_)
    : vendorId(vendorId_), productId(productId_) {}

PrinterConfiguration::PrinterConfiguration(int vendorId_, int productId_, std::string productName_,
                                           std::string longName_, std::string shortName_)
    : vendorId(vendorId_),
      productId(productId_),
      productName(std::move(productName_)),
      longName(std::move(longName_)),
      shortName(std::move(shortName_)) {}

// Returns a copy, so callers cannot change the record's LUT map through it.
std::map<std::string, int> PrinterConfiguration::GetLuts() const { return luts; }

std::set<std::string> PrinterConfiguration::GetLutNames() const {
    std::set<std::string> names;
    // Map keys arrive sorted, so inserting with the end hint keeps each insertion amortised
    // constant time.
    for (const auto& entry : luts) names.insert(names.end(), entry.first);
    return names;
}

std::string PrinterConfiguration::GetDefaultLut() const { return defaultLut; }

std::string PrinterConfiguration::GetIconFileName() const { return iconFileName; }

std::string PrinterConfiguration::GetDefaultHeadName() const { return defaultHead; }

// Returns a copy of the stored head. An unknown id throws TSException naming that id.
HeadConfiguration PrinterConfiguration::GetHead(const std::string& headId) const {
    const auto found = heads.find(headId);
    if (found == heads.end()) throw Tessary::TSException("Can't find head: " + headId);
    return found->second;
}

// Uses defaultHead as the key, so a default that names no stored head throws.
HeadConfiguration PrinterConfiguration::GetDefaultHead() const {
    const auto found = heads.find(defaultHead);
    if (found == heads.end()) throw Tessary::TSException("Can't find default head");
    return found->second;
}

namespace {

// Readable rotation for the top of the trace, while RotationName below gives the enumerator's
// qualified name for the closing line.
const char* RotationText(PrinterConfiguration::Rotation rotation) {
    switch (rotation) {
        case PrinterConfiguration::eNone: return "None";
        case PrinterConfiguration::e90Degrees: return "90 degrees";
        case PrinterConfiguration::e180Degrees: return "180 degrees";
        case PrinterConfiguration::e270Degrees: return "270 degrees";
    }
    return "<unknown!>";
}

const char* RotationName(PrinterConfiguration::Rotation rotation) {
    switch (rotation) {
        case PrinterConfiguration::eNone: return "PrinterConfiguration::eNone";
        case PrinterConfiguration::e90Degrees: return "PrinterConfiguration::e90Degrees";
        case PrinterConfiguration::e180Degrees: return "PrinterConfiguration::e180Degrees";
        case PrinterConfiguration::e270Degrees: return "PrinterConfiguration::e270Degrees";
    }
    return "<unknown!>";
}

// The tri-state fields hold -1, 0 or 1; any other value prints as a marker instead of a word.
const char* TriStateText(int value) {
    switch (value) {
        case -1: return "unknown";
        case 0: return "unsupported";
        case 1: return "supported";
        default: return "<really unknown!>";
    }
}

// "{" then, when not empty, " {key/value} {key/value} ", then "}".
template <class Map>
void WritePairs(std::ostream& out, const Map& pairs) {
    out << "{";
    if (!pairs.empty()) {
        out << " ";
        for (const auto& [key, value] : pairs) out << "{" << key << "/" << value << "} ";
    }
    out << "}";
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const PrinterConfiguration& config) {
    // std::hex covers only the two ids and std::dec restores decimal, so the pair maps later print
    // in decimal. For example, vendorId 1234 prints as 0x4d2.
    out << "{\n   VendorID=0x" << std::hex << config.vendorId << ", ProductID=0x" << config.productId << std::dec;
    out << ",\n   Product Name = " << config.productName;
    out << ",\n   Long Name = " << config.longName;
    out << ",\n   Short Name = " << config.shortName;
    out << ",\n   Rotation = " << RotationText(config.rotation);
    out << ",\n   Media remaining supported = " << TriStateText(config.mediaRemainingSupported);
    out << ",\n   Drag&drop app supported = " << TriStateText(config.dragAndDropSupported);
    out << ",\n   Icon File Name = " << config.iconFileName;
    out << ",\n   Default LUT = " << config.defaultLut;

    // Only the LUT names are printed, in sorted key order, without their numbers.
    out << ",\n   LUT names = {";
    if (!config.luts.empty()) {
        out << " ";
        for (const auto& entry : config.luts) out << entry.first << " ";
    }
    out << "}";

    out << ",\n   Media name/capacity mappings = ";
    WritePairs(out, config.mediaCapacities);
    out << ",\n   Size name/paper id mappings = ";
    WritePairs(out, config.sizeNameToPaperId);
    out << ",\n   Media Printer ID /paper id  = ";
    WritePairs(out, config.paperIdToPrinterMediaId);

    out << ",\n   Default Head = " << (config.defaultHead.empty() ? std::string("<unset>") : config.defaultHead);

    out << ",\n   Printer Heads = {";
    if (!config.heads.empty()) {
        out << " ";
        // Each head is printed by its own operator<<, giving nested {Head:...} groups in the
        // container's order.
        for (const auto& entry : config.heads) out << entry.second << " ";
    }
    out << "}";

    out << ",\n   Papers = {";
    if (!config.papers.empty()) {
        // Each paper gets its own indented line, and a final newline is added only when the list
        // has entries. The closing brace always follows four spaces.
        for (const auto& entry : config.papers) out << "\n       " << entry.second << " ";
        out << "\n";
    }
    out << "    }";

    // Rotation appears twice: as readable text near the top, and here as the enumerator's name.
    out << ",\n   Rotation = {" << RotationName(config.rotation) << "}\n}";
    return out;
}
