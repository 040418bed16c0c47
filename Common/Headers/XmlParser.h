// The parse driver of the configuration files: runs the SAX reader over a
// document with a handler that drives a stack of parser states from the
// given root state.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "Common/Headers/ParserState.h"
#include "Common/Headers/XmlFileSource.h"

class XmlParser {
public:
    virtual ~XmlParser();

    // Parses the file that `source` names. The root state is the parse's
    // from the call on: every path ends or aborts it exactly once. True when
    // the reader parsed the whole document without a failure; the caller's
    // containers then hold what the states committed. Never throws.
    bool Parse(const XmlFileSource& source, std::unique_ptr<ParserState> root);

    // The same for a document held in memory.
    bool ParseMemory(std::span<const uint8_t> document, std::unique_ptr<ParserState> root);
};
