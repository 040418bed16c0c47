// Print-head records: colour-table lookup and firmware file-name matching.
#include "Common/Headers/HeadConfiguration.h"

#include <utility>

#include "Common/Headers/TSException.h"

bool FileNameSpec::Matches(const std::string& fileName) const {
    if (!prefix.empty() && fileName.compare(0, prefix.size(), prefix) != 0) return false;
    if (extension.empty()) return true;
    const std::string tail = "." + extension;
    const size_t at = fileName.rfind(tail);
    if (at == std::string::npos) return false;
    // The dot must end the name's stem, and at least one character must stand
    // between the prefix and the dot ("FW.bin" is not a firmware of "FW").
    return at + tail.size() == fileName.size() && at > prefix.size();
}

HeadConfiguration::HeadConfiguration(std::string id_) : id(std::move(id_)) {}

LutRef HeadConfiguration::GetLutRef(const std::string& lutId) const {
    for (const LutRef& ref : lutRefs) {
        if (ref.lut == lutId) return ref;
    }
    throw Tessary::TSException("Can't find LUT: " + lutId);
}

std::ostream& operator<<(std::ostream& out, const LutRef& ref) {
    return out << "{" << ref.lut << "/" << ref.module << "}";
}

std::ostream& operator<<(std::ostream& out, const FileNameSpec& spec) {
    return out << "{ prefix='" << spec.prefix << "', extension='" << spec.extension << "' }";
}

std::ostream& operator<<(std::ostream& out, const HeadConfiguration& head) {
    out << "{Head:" << head.id << ", Luts: {";
    for (const LutRef& ref : head.lutRefs) out << ref << " ";
    out << "}, Firmware name specs = { ";
    for (const FileNameSpec& spec : head.fileNameSpecs) out << spec << " ";
    return out << "}}";
}
