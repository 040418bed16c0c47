// An open file behind a HANDLE: the host descriptor, the access the caller
// asked for, and what to do when the last owner lets go.
#pragma once

#include <filesystem>

#include "Platform/base/KernelObject.h"
#include "Platform/base/WinTypes.h"

class FileObject : public KernelObject {
public:
    enum class OnClose { eKeep, eDelete };

    FileObject(int fd, DWORD access, std::filesystem::path host, OnClose onClose);
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd() const { return m_fd; }
    bool CanRead() const;
    bool CanWrite() const;
    const std::filesystem::path& host() const { return m_host; }

private:
    int m_fd;
    DWORD m_access;
    std::filesystem::path m_host;
    OnClose m_onClose;
};
