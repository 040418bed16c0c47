// Host files replaced by writing beside them and renaming.
#include "Platform/fs/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Hidden and marked as setup's own, so that a listing of the folder tells it
// from the files that are there to stay.
std::string TemporaryPattern(const fs::path& target) { return "." + target.filename().string() + ".new-XXXXXX"; }

}  // namespace

std::optional<FileReplacement> FileReplacement::Create(const fs::path& target, mode_t mode, std::error_code& error) {
    error.clear();
    if (target.filename().empty()) {
        error = std::make_error_code(std::errc::is_a_directory);
        return std::nullopt;
    }
    std::string temporary = (target.parent_path() / TemporaryPattern(target)).string();
    // mkostemp makes it 0600 and this process's own; the mode is set before
    // anything is in it.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    if (::fchmod(fd, mode) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return FileReplacement(target, temporary, fd);
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_temporary(std::exchange(other.m_temporary, {})),
      m_fd(std::exchange(other.m_fd, -1)),
      m_error(other.m_error) {}

FileReplacement::~FileReplacement() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
}

bool FileReplacement::Failed(int errorNumber) {
    m_error = std::error_code(errorNumber, std::generic_category());
    return false;
}

bool FileReplacement::Write(std::span<const uint8_t> bytes) {
    if (m_error) return false;
    if (m_fd < 0) return Failed(EBADF);
    while (!bytes.empty()) {
        const ssize_t put = ::write(m_fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return Failed(errno);
        bytes = bytes.subspan(static_cast<size_t>(put));
    }
    return true;
}

bool FileReplacement::Write(std::string_view text) {
    return Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool FileReplacement::CopyFrom(const fs::path& source) {
    if (m_error) return false;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Failed(errno);
    uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int e = errno;
            ::close(in);
            return Failed(e);
        }
        if (got == 0) break;
        if (!Write(std::span(buffer, static_cast<size_t>(got)))) break;
    }
    ::close(in);
    return !m_error;
}

bool FileReplacement::Finish() {
    if (m_error) return false;
    if (m_fd < 0) return !m_temporary.empty() || Failed(EBADF);
    // On the disk before the rename makes it the file, so a crash after the
    // rename never leaves an empty or partial file in its place.
    const int synced = ::fsync(m_fd);
    const int syncError = errno;
    const int closed = ::close(m_fd);
    const int closeError = errno;
    m_fd = -1;
    if (synced != 0) return Failed(syncError);
    if (closed != 0) return Failed(closeError);
    return true;
}

bool FileReplacement::Commit() {
    if (!Finish()) return false;
    if (m_temporary.empty()) return Failed(EBADF);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) return Failed(errno);
    m_temporary.clear();
    // The rename itself is kept once the folder is on the disk.
    if (const int dir = ::open(m_target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::error_code ReplaceFileContents(const fs::path& target, std::span<const uint8_t> bytes, mode_t mode) {
    std::error_code error;
    auto replacement = FileReplacement::Create(target, mode, error);
    if (!replacement) return error;
    replacement->Write(bytes);
    replacement->Commit();
    return replacement->error();
}
