// The shared library's exception: a message plus the source file and line
// that raised it. The configuration parser's exception derives from it.
#pragma once

#include <exception>
#include <string>

namespace Tessary {

class TSException : public std::exception {
public:
    // Copies both texts and the number. Lookups that have no location to
    // report pass an empty file and line 0.
    explicit TSException(std::string message, std::string file = {}, int line = 0);
    ~TSException() override;

    TSException(const TSException&) = default;
    TSException& operator=(const TSException&) = default;

    // The message; an empty message gives "", never a null pointer.
    const char* what() const noexcept override;

    std::string message;
    std::string file;
    int line = 0;
};

}  // namespace Tessary
