// A file of the machine opened to read (others may read it meanwhile),
// closed when it goes.
#pragma once

#include <string>

#include "Platform/fs/FileApi.h"

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::u16string& path)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~ReadOnlyFile() {
        if (IsOpen()) CloseHandle(m_handle);
    }
    ReadOnlyFile(ReadOnlyFile&& other) noexcept : m_handle(other.m_handle) { other.m_handle = INVALID_HANDLE_VALUE; }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};
