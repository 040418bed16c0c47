// The parser states' shared behaviours.
#include "Common/Headers/ParserState.h"

ParserState::~ParserState() = default;

void ParserState::End() {}

void ParserState::Abort() {}

void DisposableState::End() { Dispose(); }

void DisposableState::Abort() { Dispose(); }

void DisposableState::Dispose() {
    // Created for the reader's stack and owned by it; this is the one place
    // a pushed state goes.
    delete this;
}

void ContainerState::Characters(const std::string&) {}

ParserState* TextState::CreateChild(const std::string&, const AttributeMap&) { return nullptr; }

void TextState::Characters(const std::string& piece) { text += piece; }

void TargetTextState::End() {
    *m_target = text;
    DisposableState::End();
}

ParserState* UnknownElementState::CreateChild(const std::string&, const AttributeMap&) {
    ++count;
    return this;
}

void UnknownElementState::Characters(const std::string&) {}

void UnknownElementState::End() {
    if (--count == 0) delete this;  // the last stack entry of the skipped subtree
}

void UnknownElementState::Abort() { End(); }
