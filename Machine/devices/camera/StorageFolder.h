// The host folder a camera's storage serves, reached as a card's FAT volume
// is: it holds files and folders and no links, so a link in it is neither
// listed nor followed, and nothing outside the folder is read or deleted as
// its entry, even when an entry is swapped for a link after it was listed
// (each call walks down from the folder one name at a time, following none).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Camera {

struct FolderEntry {
    std::string name;
    struct stat status {};
    bool IsFolder() const { return S_ISDIR(status.st_mode); }
};

class StorageFolder {
public:
    explicit StorageFolder(std::filesystem::path root) : m_root(std::move(root)) {}

    // The files and folders in the folder at `relative` below the root
    // (empty: the root), in name order.
    std::vector<FolderEntry> List(const std::filesystem::path& relative) const;
    // A file's status and bytes; nullopt for a link, a folder or nothing there.
    std::optional<struct stat> FileStatus(const std::filesystem::path& relative) const;
    std::optional<std::vector<uint8_t>> Read(const std::filesystem::path& relative) const;
    // Deletes the file, or the empty folder, at `relative`; false with errno
    // set when it cannot (a link is never deleted through).
    bool Remove(const std::filesystem::path& relative, bool folder) const;

private:
    std::filesystem::path m_root;
};

}  // namespace Camera
