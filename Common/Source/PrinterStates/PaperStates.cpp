// The printer-model file's paper states.
#include "Common/Source/PrinterStates/PaperStates.h"

#include <memory>

#include "Common/Source/PrinterStates/ParserFailure.h"
#include "Common/Source/PrinterStates/ValueConversions.h"
#include "Common/Source/PrinterStates/Vocabulary.h"

namespace {

// Each failure in this file uses this shared message or its own wording, plus a location constant
// of its own; the tests tell the checks apart by that constant.
constexpr const char* kGenericFailure = "An exception occurred";
constexpr int kPaperAttributesLine = 873;
constexpr int kDuplicatePaperLine = 819;
constexpr int kSizeUnitsLine = 707;
constexpr int kOffsetUnitsLine = 780;
constexpr int kValueLine = 642;

}  // namespace

// Only paper children are built; any other element returns null and is skipped. id, resourceId and
// name must all be present and non-empty, and both numbers are read in C notation, so 0x10 gives
// 16 and 010 gives 8. An id of one space passes the emptiness check but still fails to read.
ParserState* PapersState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name != Vocabulary::kPaper) return nullptr;
    const std::string* id = FindAttribute(attributes, Vocabulary::kId);
    const std::string* resourceId = FindAttribute(attributes, Vocabulary::kResourceId);
    const std::string* paperName = FindAttribute(attributes, Vocabulary::kName);
    if (!id || !resourceId || !paperName || id->empty() || resourceId->empty() || paperName->empty()) {
        ThrowParserFailure(kGenericFailure, kPaperAttributesLine);
    }
    const auto idValue = ParseCInteger(*id);
    const auto resourceValue = ParseCInteger(*resourceId);
    if (!idValue || !resourceValue) ThrowParserFailure(kGenericFailure, kPaperAttributesLine);
    // The paper starts with its id, name and resource id; its sizes and offsets children fill in
    // the rest before End copies it into the set.
    return std::make_unique<PaperState>(m_papers, PaperConfiguration(*idValue, *paperName, *resourceValue)).release();
}

ParserState* PaperState::CreateChild(const std::string& name, const AttributeMap&) {
    if (name == Vocabulary::kSizes) return std::make_unique<SizesState>(m_paper).release();
    if (name == Vocabulary::kOffsets) return std::make_unique<OffsetsState>(m_paper).release();
    return nullptr;
}

void PaperState::End() {
    // On a repeated id, emplace leaves the earlier paper in place and the failure is raised
    // instead of adding a second one.
    if (!m_papers.emplace(m_paper.id, m_paper).second) {
        ThrowParserFailure("Failed to add paper configuration to the current set!", kDuplicatePaperLine);
    }
    DisposableState::End();
}

ParserState* SizesState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name != Vocabulary::kSize) return nullptr;
    const std::string* units = FindAttribute(attributes, Vocabulary::kUnits);
    // A size with no units fails. One with an unknown unit, such as cm, is skipped with its width
    // and height never read.
    if (!units) ThrowParserFailure(kGenericFailure, kSizeUnitsLine);
    PaperAttribute width;
    PaperAttribute height;
    if (*units == Vocabulary::kInches) {
        width = PaperAttribute::ePageWidthInches;
        height = PaperAttribute::ePageHeightInches;
    } else if (*units == Vocabulary::kPixels) {
        width = PaperAttribute::ePageWidthPixels;
        height = PaperAttribute::ePageHeightPixels;
    } else if (*units == Vocabulary::kMmTenths) {
        width = PaperAttribute::ePageWidthMmTenths;
        height = PaperAttribute::ePageHeightMmTenths;
    } else {
        return nullptr;  // a unit of another kind: the size is skipped
    }
    return std::make_unique<SizeState>(m_paper, width, height).release();
}

ParserState* SizeState::CreateChild(const std::string& name, const AttributeMap&) {
    if (name == Vocabulary::kWidth) return std::make_unique<PaperValueState>(m_paper, m_widthKey).release();
    if (name == Vocabulary::kHeight) return std::make_unique<PaperValueState>(m_paper, m_heightKey).release();
    return nullptr;
}

// As with sizes, missing units fail, but offsets in other units are skipped, so a bad value inside
// them, such as bogus, is never read.
ParserState* OffsetsState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name != Vocabulary::kOffset) return nullptr;
    const std::string* units = FindAttribute(attributes, Vocabulary::kUnits);
    if (!units) ThrowParserFailure(kGenericFailure, kOffsetUnitsLine);
    if (*units != Vocabulary::kPoints) return nullptr;  // offsets are kept in points only
    return std::make_unique<OffsetState>(m_paper).release();
}

// Children other than top, left, bottom and right are skipped.
ParserState* OffsetState::CreateChild(const std::string& name, const AttributeMap&) {
    PaperAttribute key;
    if (name == Vocabulary::kTop) {
        key = PaperAttribute::eTopOffsetPoints;
    } else if (name == Vocabulary::kLeft) {
        key = PaperAttribute::eLeftOffsetPoints;
    } else if (name == Vocabulary::kBottom) {
        key = PaperAttribute::eBottomOffsetPoints;
    } else if (name == Vocabulary::kRight) {
        key = PaperAttribute::eRightOffsetPoints;
    } else {
        return nullptr;
    }
    return std::make_unique<PaperValueState>(m_paper, key).release();
}

void PaperValueState::End() {
    // text holds the element's collected content. The tests expect a leading space and a trailing
    // unit to be accepted, as " 6.0in" gives 6. Empty text, nan, infinities, hex floats and values
    // beyond float range fail.
    const auto value = ParseFraction(text);
    if (!value) ThrowParserFailure(kGenericFailure, kValueLine);
    // operator[] overwrites, so the Wallet's second width 2.5 replaces 3.5.
    m_paper.attributes[m_key] = *value;
    DisposableState::End();
}
