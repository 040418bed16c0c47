// One supported printer model as the printer-model file describes it: USB
// ids, names, output rotation, colour tables, heads, papers, ribbon
// capacities and feature flags. A plain value type: copied freely.
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Common/Headers/HeadConfiguration.h"
#include "Common/Headers/PaperConfiguration.h"

class PrinterConfiguration {
public:
    // Unscoped so that users name the values PrinterConfiguration::e180Degrees.
    enum Rotation : int { eNone = 0, e90Degrees = 1, e180Degrees = 2, e270Degrees = 3 };

    PrinterConfiguration() = default;
    PrinterConfiguration(int vendorId_, int productId_);
    PrinterConfiguration(int vendorId_, int productId_, std::string productName_, std::string longName_,
                         std::string shortName_);

    std::map<std::string, int> GetLuts() const;
    std::set<std::string> GetLutNames() const;
    std::string GetDefaultLut() const;
    std::string GetIconFileName() const;
    std::string GetDefaultHeadName() const;

    // Exact lookups; both throw Tessary::TSException ("Can't find head: <id>",
    // "Can't find default head") when the head is not configured.
    HeadConfiguration GetHead(const std::string& headId) const;
    HeadConfiguration GetDefaultHead() const;

    // The model-file reader fills these directly.
    int vendorId = -1;
    int productId = -1;
    std::string productName = "Unknown";
    std::string longName = "Unknown";
    std::string shortName = "Unknown";
    // -1 until the file's name elements give them, like the other "not said"
    // numbers of the record.
    int productNameResourceId = -1;
    int longNameResourceId = -1;
    int shortNameResourceId = -1;
    int mediaRemainingSupported = -1;  // -1 not said, 0 unsupported, 1 supported
    int dragAndDropSupported = -1;     // same tri-state
    std::string iconFileName;
    Rotation rotation = eNone;
    // LUT id -> string number of its display name. Key order is an interface:
    // the stored colour choice is a position in it.
    std::map<std::string, int> luts;
    std::string defaultLut;
    std::string defaultHead;
    std::map<std::string, HeadConfiguration> heads;
    std::map<int, PaperConfiguration> papers;
    std::map<std::string, int> mediaCapacities;         // capacity code -> prints per ribbon
    std::multimap<std::string, int> sizeNameToPaperId;  // several papers may report one name
    std::map<int, int> paperIdToPrinterMediaId;
};

using PrinterConfigurationList = std::vector<PrinterConfiguration>;

// The diagnostic text form, for tracing only.
std::ostream& operator<<(std::ostream& out, const PrinterConfiguration& config);
