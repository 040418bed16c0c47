// The printer-model file's head states.
#include "Common/Source/PrinterStates/HeadStates.h"

#include <memory>

#include "Common/Source/PrinterStates/ParserFailure.h"
#include "Common/Source/PrinterStates/Vocabulary.h"

namespace {

// Passed as the failure's line value when a head has no id; it is a fixed number, not a position
// in the parsed document.
constexpr int kHeadIdLine = 291;
constexpr int kLutModuleLine = 211;

}  // namespace

// Only head elements become states; returning null for any other name skips that element and
// everything inside it. Each head starts as a fresh HeadConfiguration built from its id.
ParserState* HeadsState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name != Vocabulary::kHead) return nullptr;
    const std::string* id = FindAttribute(attributes, Vocabulary::kId);
    if (!id) ThrowParserFailure("No/invalid value for name on <head>", kHeadIdLine);
    // release hands the new state to the caller as a raw pointer.
    return std::make_unique<HeadState>(m_config, HeadConfiguration(*id)).release();
}

// Both children hold a reference to m_head, so they fill this head in place before End stores it.
ParserState* HeadState::CreateChild(const std::string& name, const AttributeMap&) {
    if (name == Vocabulary::kLutModules) return std::make_unique<LutModulesState>(m_head).release();
    if (name == Vocabulary::kFirmwareFileNameSpecs) return std::make_unique<FileNameSpecsState>(m_head).release();
    return nullptr;
}

void HeadState::End() {
    m_config.heads.insert_or_assign(m_head.id, m_head);
    DisposableState::End();
}

// Both attributes are required, and pairs are appended in document order with no duplicate check.
// Null is returned, so anything inside a lutmodule is skipped.
ParserState* LutModulesState::CreateChild(const std::string& name, const AttributeMap& attributes) {
    if (name != Vocabulary::kLutModule) return nullptr;
    const std::string* lut = FindAttribute(attributes, Vocabulary::kLutRef);
    const std::string* module = FindAttribute(attributes, Vocabulary::kName);
    if (!lut || !module) ThrowParserFailure("No/invalid value for LUT or module name in <lutmodule>", kLutModuleLine);
    m_head.lutRefs.push_back(LutRef{*lut, *module});
    return nullptr;
}

ParserState* FileNameSpecsState::CreateChild(const std::string& name, const AttributeMap&) {
    if (name != Vocabulary::kFileNameSpec) return nullptr;
    return std::make_unique<FileNameSpecState>(m_head).release();
}

ParserState* FileNameSpecState::CreateChild(const std::string& name, const AttributeMap&) {
    if (name == Vocabulary::kPrefix) return std::make_unique<TargetTextState>(&m_spec.prefix).release();
    if (name == Vocabulary::kExtension) return std::make_unique<TargetTextState>(&m_spec.extension).release();
    return nullptr;
}

// A spec with only an extension is kept; one whose prefix and extension are both absent or empty
// is dropped.
void FileNameSpecState::End() {
    if (!m_spec.prefix.empty() || !m_spec.extension.empty()) m_head.fileNameSpecs.push_back(m_spec);
    DisposableState::End();
}
