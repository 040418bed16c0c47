// The recursive scan of a photo folder: every picture file of the folder and
// of its subfolders down to a depth, in the order the file system lists them.
// The scan moves the process's current directory and puts it back on every
// way out.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Image;

class StDirectorySet {
public:
    // Makes `path` the current directory, remembering the one before; throws
    // std::invalid_argument "Bad path passed to StDirectorySet::StDirectorySet"
    // when it cannot be entered.
    explicit StDirectorySet(const std::u16string& path);
    // Restores the remembered current directory.
    ~StDirectorySet();
    StDirectorySet(const StDirectorySet&) = delete;
    StDirectorySet& operator=(const StDirectorySet&) = delete;

    // Appends a MassStorageImage for each picture file of `path` and its
    // subfolders to `list`. Subfolders are entered while `depth` > 1; a
    // deeper one fails the scan (false, `list` emptied) with `failIfDeeper`,
    // else it is skipped. A subfolder that cannot be entered (a card's
    // system folder) is skipped; the folder itself must open.
    static bool ScanFolder(const std::u16string& path, int depth, bool failIfDeeper,
                           std::vector<std::shared_ptr<Image>>& list);

private:
    std::u16string m_previous;
};
