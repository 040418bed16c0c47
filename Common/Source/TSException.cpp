// The shared library's exception type.
#include "Common/Headers/TSException.h"

#include <utility>

namespace Tessary {

// The texts are taken by value and moved in, so the exception owns its strings.
TSException::TSException(std::string message_, std::string file_, int line_)
    : message(std::move(message_)), file(std::move(file_)), line(line_) {}

TSException::~TSException() = default;

// The c_str of the owned message: never null, and valid while the exception lives.
const char* TSException::what() const noexcept { return message.c_str(); }

}  // namespace Tessary
