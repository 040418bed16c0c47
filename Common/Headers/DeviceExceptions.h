// The exceptions of the device classes (the co-installer's and the status
// monitor's device monitor): a Win32 error code or a configuration-manager
// result, with the text given where it was thrown. Each user takes them into
// its own namespace.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace DeviceErrors {

class Exception : public std::exception {
public:
    Exception(uint32_t code, std::string message) : m_code(code), m_message(std::move(message)) {}
    ~Exception() override = default;
    // The message, or "" when it is empty.
    const char* what() const noexcept override { return m_message.c_str(); }
    uint32_t Code() const { return m_code; }

private:
    uint32_t m_code;
    std::string m_message;
};

// A failed Win32 or SetupAPI call, or an invalid argument: a Win32 error code.
class WindowsException : public Exception {
public:
    using Exception::Exception;
};

// A failed configuration-manager call; the code is its CONFIGRET.
class CR_Exception : public Exception {
public:
    using Exception::Exception;
};

}  // namespace DeviceErrors
