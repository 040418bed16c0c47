// The device monitor's exceptions: a Win32 error code or a configuration
// manager result, with a message that says which call failed.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace DeviceMonitor {

class Exception : public std::exception {
public:
    Exception(uint32_t code, std::string message) : m_code(code), m_message(std::move(message)) {}
    ~Exception() override = default;
    const char* what() const noexcept override { return m_message.c_str(); }
    uint32_t Code() const { return m_code; }

private:
    uint32_t m_code;
    std::string m_message;
};

// The code is a Win32 error code.
class WindowsException : public Exception {
public:
    using Exception::Exception;
};

// The code is a configuration manager CONFIGRET.
class CR_Exception : public Exception {
public:
    using Exception::Exception;
};

}  // namespace DeviceMonitor
