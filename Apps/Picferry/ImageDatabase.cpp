// ImageDatabase.
#include "Apps/Picferry/ImageDatabase.h"

#include <stdexcept>

#include "Apps/Picferry/PTPImage.h"
#include "Apps/Picferry/StDirectorySet.h"

// Clear runs first so the images go before the storages, session, device and transport; left to
// the members' own destruction, the images would be freed last.
ImageDatabase::~ImageDatabase() { Clear(); }

void ImageDatabase::Initialize(const std::u16string& source) {
    // Only a leading backslash picks the camera, so an empty source or a drive letter such as "E:"
    // goes to the folder scan.
    if (!source.empty() && source[0] == u'\\')
        InitializeFromCamera(source);
    else
        InitializeFromFolder(source);
}

void ImageDatabase::InitializeFromFolder(const std::u16string& path) {
    // A first scan that fails adds nothing, because AddFolder appends only a complete scan, so
    // after a choice the list holds the chosen folder's photos alone.
    if (AddFolder(path, kScanDepth, true)) return;
    const std::u16string chosen = m_chooseFolder ? m_chooseFolder(path) : std::u16string();
    if (chosen.empty()) throw std::runtime_error("User aborted directory scan");
    AddFolder(chosen, kScanDepth, false);
}

void ImageDatabase::InitializeFromCamera(const std::u16string& devicePath) {
    // The length passed is in bytes: two per UTF-16 unit, with no terminator.
    m_transport = std::make_shared<PTP::Transport>(devicePath.c_str(), static_cast<uint32_t>(devicePath.size() * 2));
    m_device = m_transport->OpenDevice(1);
    m_session = m_device->OpenSession(kCameraSessionId);
    m_storages = m_session->GetStorages();
    // Indices follow this order, storage by storage.
    for (const PTP::Storage& storage : m_storages)
        for (const PTP::Image& image : storage.GetImages()) AddImage(std::make_shared<PTPImage>(image));
}

bool ImageDatabase::AddFolder(const std::u16string& path, int depth, bool failIfDeeper) {
    std::vector<std::shared_ptr<Image>> found;
    const bool complete = StDirectorySet::ScanFolder(path, depth, failIfDeeper, found);
    if (complete) m_images.insert(m_images.end(), found.begin(), found.end());
    return complete;
}

void ImageDatabase::AddImage(std::shared_ptr<Image> image) { m_images.push_back(std::move(image)); }

// The camera objects are released in the reverse of the order InitializeFromCamera opened them.
void ImageDatabase::Clear() {
    m_images.clear();
    m_storages.clear();
    m_session.reset();
    m_device.reset();
    m_transport.reset();
}

// An index equal to the count is the first one rejected.
std::shared_ptr<Image> ImageDatabase::GetImage(size_t index) const {
    if (index >= m_images.size()) throw std::runtime_error("Invalid image number passed to ImageDatabase::GetImage");
    return m_images[index];
}
