// PTP::PTPException.
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_exception.h"

namespace PTP {

// Keeps the message inside the exception, so the pointer what() returns stays valid as long as the
// exception lives.
PTPException::PTPException(int r, std::string m) : result(r), message(std::move(m)) {}

PTPException::~PTPException() = default;

const char* PTPException::what() const noexcept { return message.c_str(); }

}  // namespace PTP
