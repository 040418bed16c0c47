// A paper of a printer model: id, name, display-name string and its sizes and
// offsets by unit.
#pragma once

#include <map>
#include <ostream>
#include <string>

// Keys of PaperConfiguration::attributes; each is present only when the
// model file gave it.
enum class PaperAttribute : int {
    ePageWidthInches = 0,
    ePageHeightInches = 1,
    ePageWidthPixels = 2,
    ePageHeightPixels = 3,
    ePageWidthMmTenths = 4,
    ePageHeightMmTenths = 5,
    eTopOffsetPoints = 6,
    eBottomOffsetPoints = 7,
    eLeftOffsetPoints = 8,
    eRightOffsetPoints = 9,
};

struct PaperConfiguration {
    PaperConfiguration() = default;
    PaperConfiguration(int id_, std::string name_, int resourceId_);

    int id = -1;
    std::string name;
    int resourceId = -1;  // language-string number of the display name
    std::map<PaperAttribute, float> attributes;
};

// The attribute's trace label ("Page width (in)" ...), "<really unknown!>"
// for a value outside the enumeration.
const char* PaperAttributeLabel(PaperAttribute attribute);

std::ostream& operator<<(std::ostream& out, const PaperConfiguration& paper);
