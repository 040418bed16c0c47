// The photos of the source: a folder (a card's drive letter, or any folder)
// or a PTP camera, in the order they were found. A photo's index here is its
// number everywhere in the wizard: list item, thumbnail slot, transfer order.
// For a camera the database also holds the opened camera, its session and
// storages, so the session stays open as long as camera photos exist.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"

class Image;

constexpr int kScanDepth = 3;             // the folder, its subfolders and theirs
constexpr uint16_t kCameraSessionId = 0x39;

class ImageDatabase {
public:
    // Asks the user for a folder inside `root` when a card's tree is too
    // deep to read whole; "" when the user cancels.
    using FolderChooser = std::function<std::u16string(const std::u16string& root)>;

    ImageDatabase() = default;
    ~ImageDatabase();
    ImageDatabase(const ImageDatabase&) = delete;
    ImageDatabase& operator=(const ImageDatabase&) = delete;

    void SetFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    // A source beginning with a backslash is a camera's device interface
    // path, anything else a folder. Throws what the reading throws.
    void Initialize(const std::u16string& source);
    // Scans the folder; a tree deeper than kScanDepth asks for a part of it,
    // and a cancelled choice throws "User aborted directory scan".
    void InitializeFromFolder(const std::u16string& path);
    // Opens the camera and lists the image objects of every storage; a
    // failure leaves what was listed so far and throws.
    void InitializeFromCamera(const std::u16string& devicePath);
    // Scans into a list of its own and appends it only when the scan succeeds.
    bool AddFolder(const std::u16string& path, int depth, bool failIfDeeper);
    void AddImage(std::shared_ptr<Image> image);
    // Releases the images, then the storages, the session, the device and the
    // transport, in that order.
    void Clear();
    // Throws std::runtime_error for an index that is not below the count.
    std::shared_ptr<Image> GetImage(size_t index) const;
    size_t GetImageCount() const { return m_images.size(); }

private:
    std::vector<std::shared_ptr<Image>> m_images;
    std::shared_ptr<PTP::Transport> m_transport;
    std::shared_ptr<PTP::Device> m_device;
    std::shared_ptr<PTP::Session> m_session;
    std::vector<PTP::Storage> m_storages;
    FolderChooser m_chooseFolder;
};
