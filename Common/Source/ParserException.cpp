// The configuration parser's exception.
#include "Common/Headers/ParserException.h"

#include <utility>

namespace Tessary {

// Passes message, file and line to TSException, moving the strings; the destructor adds nothing.
ParserException::ParserException(std::string message_, std::string file_, int line_)
    : TSException(std::move(message_), std::move(file_), line_) {}

ParserException::~ParserException() = default;

}  // namespace Tessary
