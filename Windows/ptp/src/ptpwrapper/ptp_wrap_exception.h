// The exception of the PTP wrapper classes: a failed layer call's result and
// a message naming the call and the method.
#pragma once

#include <exception>
#include <string>

namespace PTP {

class PTPException : public std::exception {
public:
    PTPException(int result, std::string message);
    ~PTPException() override;
    const char* what() const noexcept override;

    int result;           // the failed call's result
    std::string message;  // the text given at the throw
};

}  // namespace PTP
