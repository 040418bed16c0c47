// A print head of a printer model: its colour-table references and the
// patterns of its firmware file names.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// A head's reference to a colour look-up table.
struct LutRef {
    std::string lut;     // LUT id, as keyed in PrinterConfiguration::luts
    std::string module;  // base name of this head's colour table module
};

// A firmware file-name pattern: <prefix>...<something>.<extension>
struct FileNameSpec {
    std::string prefix;
    std::string extension;  // without the dot

    // True when `fileName` begins with `prefix` and, when an extension is
    // given, ends in "." + extension with at least one character between the
    // prefix and that dot. Case-sensitive.
    bool Matches(const std::string& fileName) const;
};

struct HeadConfiguration {
    HeadConfiguration() = default;
    explicit HeadConfiguration(std::string id_);

    // The first reference (file order) whose lut is `lutId`, exactly.
    // Throws Tessary::TSException "Can't find LUT: <id>" when there is none.
    LutRef GetLutRef(const std::string& lutId) const;

    std::string id;
    std::vector<LutRef> lutRefs;
    std::vector<FileNameSpec> fileNameSpecs;
};

// Trace forms, as the configuration's diagnostic text writes them.
std::ostream& operator<<(std::ostream& out, const LutRef& ref);
std::ostream& operator<<(std::ostream& out, const FileNameSpec& spec);
std::ostream& operator<<(std::ostream& out, const HeadConfiguration& head);
