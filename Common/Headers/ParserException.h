// The configuration parser's exception: a library exception with a code.
// Inside the reader it only decides that the parse fails.
#pragma once

#include <string>

#include "Common/Headers/TSException.h"

namespace Tessary {

class ParserException : public TSException {
public:
    // Every parser failure carries this code.
    static constexpr int kCode = 200;

    ParserException(std::string message, std::string file, int line);
    ~ParserException() override;

    ParserException(const ParserException&) = default;
    ParserException& operator=(const ParserException&) = default;

    int code = kCode;
};

}  // namespace Tessary
