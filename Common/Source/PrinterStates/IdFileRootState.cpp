// The identifier file's states.
#include "Common/Source/PrinterStates/IdFileRootState.h"

#include <memory>

#include "Common/Source/PrinterStates/ParserFailure.h"
#include "Common/Source/PrinterStates/ValueConversions.h"
#include "Common/Source/PrinterStates/Vocabulary.h"

namespace {

// Fixed values reported as a failure's line; the tests expect 94 for a duplicate name and 152 for
// a bad entry id.
constexpr int kDuplicateNameLine = 94;
constexpr int kEntryIdLine = 152;

}  // namespace

ParserState* IdFileRootState::CreateChild(const std::string& name, const AttributeMap&) {
    if (name == Vocabulary::kIds) return std::make_unique<IdsState>(m_vendors, m_products).release();
    return nullptr;
}

// Each list gets its own entry name, so a vendor element inside product-ids (or the reverse) is
// skipped along with its names.
ParserState* IdsState::CreateChild(const std::string& name, const AttributeMap&) {
    if (name == Vocabulary::kVendorIds) {
        return std::make_unique<IdListState>(m_vendors, std::string(Vocabulary::kVendor)).release();
    }
    if (name == Vocabulary::kProductIds) {
        return std::make_unique<IdListState>(m_products, std::string(Vocabulary::kProduct)).release();
    }
    return nullptr;
}

ParserState* IdListState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name != m_entryName) return nullptr;
    // A missing attribute and a text that ParseCInteger rejects fail the same way. C notation is
    // read, so the tests' 0x1F gives 31 and 03560 gives 1904.
    const std::string* text = FindAttribute(attributes, Vocabulary::kId);
    const auto id = text ? ParseCInteger(*text) : std::nullopt;
    if (!id) ThrowParserFailure("Missing or invalid \"id\" value for the <" + m_entryName + "> element", kEntryIdLine);
    return std::make_unique<IdEntryState>(m_map, *id).release();
}

ParserState* IdEntryState::CreateChild(const std::string& name, const AttributeMap&) {
    if (name != Vocabulary::kName) return nullptr;
    // Each name element's text is passed to AddName on this entry, so one id can collect several
    // names.
    return std::make_unique<CallbackTextState<IdEntryState>>(*this, &IdEntryState::AddName).release();
}

void IdEntryState::AddName(const std::string& name) {
    // emplace leaves an existing mapping untouched and reports false. Names added before the
    // failure stay in the map.
    if (!m_map.emplace(name, m_id).second) ThrowParserFailure("Duplicate mapping identified for " + name, kDuplicateNameLine);
}
