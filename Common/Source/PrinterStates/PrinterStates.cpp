// The printer-model file's printer states.
#include "Common/Source/PrinterStates/PrinterStates.h"

#include <memory>

#include "Common/Source/PrinterStates/HeadStates.h"
#include "Common/Source/PrinterStates/ParserFailure.h"
#include "Common/Source/PrinterStates/ValueConversions.h"
#include "Common/Source/PrinterStates/Vocabulary.h"

namespace {

// Failures share this message unless a check has its own wording; each still carries its own
// location constant.
constexpr const char* kGenericFailure = "An exception occurred";
constexpr int kPrinterIdsLine = 643;
constexpr int kDefaultLine = 589;
constexpr int kSupportedMissingLine = 416;
constexpr int kSupportedValueLine = 412;
constexpr int kNameResourceLine = 359;
constexpr int kPaperIdMissingLine = 478;
constexpr int kPaperIdValueLine = 440;
constexpr int kPaperUnknownLine = 446;
constexpr int kSendToPrinterLine = 463;
constexpr int kCapacityCodeLine = 520;
constexpr int kCapacityValueLine = 496;
constexpr int kLutAttributesLine = 325;

// The supported flag of drag-and-drop and mediaRemaining: 1 or 0.
int SupportedFlag(const AttributeMap& attributes) {
    // Absence and a non-boolean value are reported apart. The tests show that "True" is refused
    // while "true" and "false" pass.
    const std::string* supported = FindAttribute(attributes, Vocabulary::kSupported);
    if (!supported) ThrowParserFailure("Missing \"supported\" attribute!", kSupportedMissingLine);
    const auto value = ParseBoolean(*supported);
    if (!value) ThrowParserFailure("Unexpected value for \"supported\" (should be boolean)!", kSupportedValueLine);
    return *value ? 1 : 0;
}

// The default attribute of lutnames and heads; it may be empty.
const std::string& DefaultAttribute(const AttributeMap& attributes) {
    // Only presence is required; an empty default is kept as given.
    const std::string* value = FindAttribute(attributes, Vocabulary::kDefault);
    if (!value) ThrowParserFailure(kGenericFailure, kDefaultLine);
    // The reference points into the start tag's attribute map, so callers copy it straight into
    // the configuration.
    return *value;
}

}  // namespace

// vid and pid must both be present, non-empty and readable as C integers; values beyond int clamp
// instead of failing. The printer state shares the list and the paper set, so papers that ended
// earlier can be referenced.
ParserState* PrintersState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name != Vocabulary::kPrinter) return nullptr;
    const std::string* vid = FindAttribute(attributes, Vocabulary::kVid);
    const std::string* pid = FindAttribute(attributes, Vocabulary::kPid);
    if (!vid || !pid || vid->empty() || pid->empty()) ThrowParserFailure(kGenericFailure, kPrinterIdsLine);
    const auto vendorId = ParseCInteger(*vid);
    const auto productId = ParseCInteger(*pid);
    if (!vendorId || !productId) ThrowParserFailure(kGenericFailure, kPrinterIdsLine);
    return std::make_unique<PrinterState>(m_list, m_papers, PrinterConfiguration(*vendorId, *productId)).release();
}

ParserState* PrinterState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name == Vocabulary::kIcon) {
        return std::make_unique<CallbackTextState<PrinterState>>(*this, &PrinterState::SetIconFileName).release();
    }
    if (name == Vocabulary::kRotate) {
        // Any rotate element sets 180 degrees; its attributes and children are not examined, and
        // returning null skips them.
        m_config.rotation = PrinterConfiguration::e180Degrees;
        return nullptr;
    }
    if (name == Vocabulary::kDragAndDrop) {
        // SupportedFlag throws on a missing or non-boolean value; the element gets no child state.
        m_config.dragAndDropSupported = SupportedFlag(attributes);
        return nullptr;
    }
    if (name == Vocabulary::kMediaRemaining) {
        m_config.mediaRemainingSupported = SupportedFlag(attributes);
        return nullptr;
    }
    if (name == Vocabulary::kNames) return std::make_unique<NamesState>(m_config).release();
    if (name == Vocabulary::kPaperRefs) return std::make_unique<PaperRefsState>(m_papers, m_config).release();
    if (name == Vocabulary::kMediaCapacities) return std::make_unique<MediaCapacitiesState>(m_config).release();
    if (name == Vocabulary::kLutNames) {
        // The default is stored before any lut entry is read and is never checked against them, so
        // it may name no table.
        m_config.defaultLut = DefaultAttribute(attributes);
        return std::make_unique<LutNamesState>(m_config).release();
    }
    if (name == Vocabulary::kHeads) {
        m_config.defaultHead = DefaultAttribute(attributes);
        return std::make_unique<HeadsState>(m_config).release();
    }
    return nullptr;
}

// The configuration is appended only here. A failure anywhere inside the printer leaves it out of
// the list, while printers that already ended stay.
void PrinterState::End() {
    m_list.push_back(m_config);
    DisposableState::End();
}

// The three name elements share one path: pick the resource-id field and the setter, then require
// a decimal resourceId before building the text child.
ParserState* NamesState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    int* resourceId = nullptr;
    CallbackTextState<NamesState>::Operation setName = nullptr;
    if (name == Vocabulary::kProductName) {
        resourceId = &m_config.productNameResourceId;
        setName = &NamesState::SetProductName;
    } else if (name == Vocabulary::kLongName) {
        resourceId = &m_config.longNameResourceId;
        setName = &NamesState::SetLongName;
    } else if (name == Vocabulary::kShortName) {
        resourceId = &m_config.shortNameResourceId;
        setName = &NamesState::SetShortName;
    } else {
        return nullptr;
    }
    const std::string* text = FindAttribute(attributes, Vocabulary::kResourceId);
    // Decimal reading differs from the C-notation ids: the tests show 0x10 reading as 0, and a
    // value beyond int failing instead of clamping.
    const auto value = text ? ParseDecimalInteger(*text) : std::nullopt;
    if (!value) ThrowParserFailure("No/invalid value for one or more attributes on <" + name + ">", kNameResourceLine);
    // The resource id is written only after every check has passed; the name itself arrives later
    // as text through the setter.
    auto child = std::make_unique<CallbackTextState<NamesState>>(*this, setName);
    *resourceId = *value;
    return child.release();
}

// paperId is read in C notation, so 0x10 and 16 name the same paper.
ParserState* PaperRefsState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name != Vocabulary::kPaperRef) return nullptr;
    const std::string* paperIdText = FindAttribute(attributes, Vocabulary::kPaperId);
    if (!paperIdText) ThrowParserFailure("Missing \"paperId\" attribute!", kPaperIdMissingLine);
    const auto paperId = ParseCInteger(*paperIdText);
    if (!paperId) {
        ThrowParserFailure("Unexpected \"paperId\" attribute value (should be integer)!", kPaperIdValueLine);
    }
    // Only papers whose element has ended are known.
    const auto paper = m_papers.find(*paperId);
    if (paper == m_papers.end()) ThrowParserFailure("Paper ID is unknown!", kPaperUnknownLine);
    m_config.papers.emplace(paper->first, paper->second);  // the first reference of an id stays

    // sendToPrinterAs is optional but must read as an integer when present. emplace keeps the
    // first media id of a paper, so the fixture's third paperRef, with 9, leaves 16 mapped to 1.
    if (const std::string* sendAs = FindAttribute(attributes, Vocabulary::kSendToPrinterAs)) {
        const auto mediaId = ParseCInteger(*sendAs);
        if (!mediaId) {
            ThrowParserFailure("Unexpected \"sendToPrinterAs\" attribute value (should be integer)!",
                               kSendToPrinterLine);
        }
        m_config.paperIdToPrinterMediaId.emplace(paper->first, *mediaId);
    }
    if (const std::string* sizeName = FindAttribute(attributes, Vocabulary::kSizeReportedByPrinterAs)) {
        m_config.sizeNameToPaperId.emplace(*sizeName, paper->first);  // every pair is kept
    }
    return nullptr;
}

// The code is kept as text, not as a number; empty and missing codes fail with the same message.
ParserState* MediaCapacitiesState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name != Vocabulary::kMediaCapacity) return nullptr;
    const std::string* code = FindAttribute(attributes, Vocabulary::kCapacityCodeFromPrinter);
    if (!code || code->empty()) {
        ThrowParserFailure("Missing \"capacityCodeFromPrinter\" attribute!", kCapacityCodeLine);
    }
    return std::make_unique<MediaCapacityState>(*code, m_capacities).release();
}

// Assigning the whole collected map means a second mediaCapacities element replaces the first
// instead of merging with it.
void MediaCapacitiesState::End() {
    m_config.mediaCapacities = m_capacities;
    DisposableState::End();
}

void MediaCapacityState::End() {
    // The count is read in C notation, so 0x14 gives 20. emplace keeps the first count of a code,
    // so the fixture's later 99 for code 1 is dropped.
    const auto prints = ParseCInteger(text);
    if (!prints) ThrowParserFailure("Invalid data for a <mediaCapacity> element", kCapacityValueLine);
    m_capacities.emplace(m_code, *prints);
    DisposableState::End();
}

ParserState* LutNamesState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name != Vocabulary::kLut) return nullptr;
    const std::string* id = FindAttribute(attributes, Vocabulary::kId);
    const std::string* resourceText = FindAttribute(attributes, Vocabulary::kResourceId);
    // The id only has to be present and may be empty; resourceId is read as a decimal, so missing
    // or unreadable values fail together.
    const auto resourceId = resourceText ? ParseDecimalInteger(*resourceText) : std::nullopt;
    if (!id || !resourceId) {
        ThrowParserFailure("No/invalid value for one or more attributes on <lut>", kLutAttributesLine);
    }
    m_config.luts.emplace(*id, *resourceId);  // the first table of an id stays
    return nullptr;
}
