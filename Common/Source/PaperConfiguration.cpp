// Paper records and their trace form.
#include "Common/Headers/PaperConfiguration.h"

#include <utility>

PaperConfiguration::PaperConfiguration(int id_, std::string name_, int resourceId_)
    : id(id_), name(std::move(name_)), resourceId(resourceId_) {}

// Gives each PaperAttribute its label for the trace form. The text after the switch is reached
// only by a value outside the enumerators.
const char* PaperAttributeLabel(PaperAttribute attribute) {
    switch (attribute) {
        case PaperAttribute::ePageWidthInches: return "Page width (in)";
        case PaperAttribute::ePageHeightInches: return "Page height (in)";
        case PaperAttribute::ePageWidthPixels: return "Page width (pixels)";
        case PaperAttribute::ePageHeightPixels: return "Page height (pixels)";
        case PaperAttribute::ePageWidthMmTenths: return "Page width (mm tenths)";
        case PaperAttribute::ePageHeightMmTenths: return "Page height (mm tenths)";
        case PaperAttribute::eTopOffsetPoints: return "Paper top offset (points)";
        case PaperAttribute::eBottomOffsetPoints: return "Paper bottom offset (points)";
        case PaperAttribute::eLeftOffsetPoints: return "Paper left offset (points)";
        case PaperAttribute::eRightOffsetPoints: return "Paper right offset (points)";
    }
    return "<really unknown!>";
}

// Attributes print in the container's iteration order. A paper with id 3, name A4, resource 101
// and no attributes prints as {id=3 (A4/101), attributes: {}}.
std::ostream& operator<<(std::ostream& out, const PaperConfiguration& paper) {
    out << "{id=" << paper.id << " (" << paper.name << "/" << paper.resourceId << "), attributes: {";
    // The separator starts empty and becomes ", " after the first pair, so none leads or trails.
    const char* separator = "";
    for (const auto& [key, value] : paper.attributes) {
        out << separator << "{" << PaperAttributeLabel(key) << "=" << value << "}";
        separator = ", ";
    }
    return out << "}}";
}
