// The printer-model file's document and varnel_printing states.
#include "Common/Source/PrinterStates/ModelFileRootState.h"

#include <memory>

#include "Common/Source/PrinterStates/PrinterStates.h"
#include "Common/Source/PrinterStates/Vocabulary.h"

ParserState* ModelFileRootState::CreateChild(const std::string& name, const AttributeMap&) {
    // Any other document element (also one in a namespace) is skipped whole.
    if (name == Vocabulary::kVarnelPrinting) return std::make_unique<PrintingState>(m_list).release();
    return nullptr;
}

ParserState* PrintingState::CreateChild(const std::string& name, const AttributeMap&) {
    if (name == Vocabulary::kPapers) return std::make_unique<PapersState>(m_papers).release();
    if (name == Vocabulary::kPrinters) return std::make_unique<PrintersState>(m_list, m_papers).release();
    return nullptr;
}
