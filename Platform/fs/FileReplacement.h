// A new version of a host file, written beside it under a name of its own
// and put in its place by one rename. A process that has the old file open,
// mapped or running keeps the old file whole; any other sees the old file or
// the new one, never part of either; and a failure before the rename leaves
// the old one as it was.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

class FileReplacement {
public:
    // Creates the file beside `target` with exactly `mode` (its folder must
    // exist); nullopt with `error` set when it cannot.
    static std::optional<FileReplacement> Create(const std::filesystem::path& target, mode_t mode,
                                                 std::error_code& error);
    // A file not put in place is removed.
    ~FileReplacement();
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends to the new version. False, with error() set, when it fails.
    bool Write(std::span<const uint8_t> bytes);
    bool Write(std::string_view text);
    // Appends the whole of a host file.
    bool CopyFrom(const std::filesystem::path& source);
    // Puts the new version on the disk and closes it: after this, only the
    // rename is left, and nothing more can be written.
    bool Finish();
    // Finishes it when that has not been done, and renames it over the
    // target, which then is the new version.
    bool Commit();

    const std::filesystem::path& target() const { return m_target; }
    const std::error_code& error() const { return m_error; }

private:
    FileReplacement(std::filesystem::path target, std::filesystem::path temporary, int fd)
        : m_target(std::move(target)), m_temporary(std::move(temporary)), m_fd(fd) {}
    bool Failed(int errorNumber);

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;  // empty once renamed or removed
    int m_fd = -1;                      // -1 once finished
    std::error_code m_error;
};

// Replaces `target` with `bytes` in one step as above.
std::error_code ReplaceFileContents(const std::filesystem::path& target, std::span<const uint8_t> bytes, mode_t mode);
