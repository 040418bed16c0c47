// An open file.
#include "Platform/fs/FileObject.h"

#include <unistd.h>

#include "Platform/fs/FileApi.h"

FileObject::FileObject(int fd, DWORD access, std::filesystem::path host, OnClose onClose)
    : m_fd(fd), m_access(access), m_host(std::move(host)), m_onClose(onClose) {}

// The descriptor is closed first, and only then is an eDelete file unlinked by its host path.
FileObject::~FileObject() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_onClose == OnClose::eDelete) ::unlink(m_host.c_str());
}

// Any one of the generic read, generic all or FILE_READ_DATA bits grants reading.
bool FileObject::CanRead() const { return m_access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA); }

bool FileObject::CanWrite() const {
    return m_access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
}
