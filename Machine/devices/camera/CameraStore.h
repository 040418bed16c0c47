// What the simulated camera holds: storages, and on them folders and
// objects, served from a folder of the host (each photo one object, each
// sub-folder an association; a link is no object and is never followed, as
// on a card's volume) or added in memory by tests.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Machine/devices/camera/StorageFolder.h"
#include "Machine/devices/camera/Thumbnailer.h"

namespace Camera {

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

struct StorageConfig {
    uint32_t id = 0x00010001;
    // The host folder whose files the storage serves; empty for a storage
    // whose objects are added in memory.
    std::filesystem::path folder;
    std::u16string description = u"Memory card";
    std::u16string volumeLabel;
    bool readOnly = false;
};

struct CameraObject {
    uint32_t handle = 0;
    uint32_t storageId = 0;
    uint32_t parent = 0;  // 0: in the storage's root
    uint16_t format = 0;
    uint16_t protection = 0;  // 1: read-only
    std::u16string name;
    std::filesystem::path path;  // a folder-backed object's file or folder, below its storage's folder
    Bytes bytes;                 // an in-memory object's data
    time_t captureDate = 0;
    time_t modificationDate = 0;
    // Worked out on first need.
    std::optional<Thumbnail> thumbnail;
    bool thumbnailTried = false;
    std::optional<ImageFacts> facts;
    bool probed = false;
};

class CameraStore {
public:
    // Adds a storage; a folder-backed one is scanned at once. A file named
    // like a photo with the extension .THM beside it is that photo's
    // thumbnail, not an object of its own.
    void AddStorage(const StorageConfig& config);
    // A storage id the camera lists without a medium behind it.
    void AddEmptySlot(uint32_t id);

    // Adds an object in memory; format 0 takes it from the name's extension.
    // A thumbnail given is served as it is; otherwise one is made.
    uint32_t AddObject(uint32_t storageId, std::u16string name, std::vector<uint8_t> bytes, uint32_t parent = 0,
                       uint16_t format = 0, std::optional<std::vector<uint8_t>> thumbnail = std::nullopt);
    uint32_t AddFolder(uint32_t storageId, std::u16string name, uint32_t parent = 0);

    // The operations' answers: a response code, and the dataset or data.
    std::vector<uint32_t> StorageIds() const;
    uint16_t StorageInfo(uint32_t storageId, std::vector<uint8_t>& dataset) const;
    uint16_t ObjectHandles(uint32_t storageId, uint32_t format, uint32_t parent, std::vector<uint32_t>& handles) const;
    uint16_t ObjectInfo(uint32_t handle, std::vector<uint8_t>& dataset);
    uint16_t ObjectData(uint32_t handle, Bytes& data);
    uint16_t ThumbData(uint32_t handle, Bytes& data);
    uint16_t Delete(uint32_t handle, uint32_t format);

    const CameraObject* Find(uint32_t handle) const;
    size_t ObjectCount() const { return m_objects.size(); }

private:
    struct Storage {
        StorageConfig config;
        bool present = true;
    };

    const Storage* FindStorage(uint32_t id) const;
    void Scan(uint32_t storageId, const StorageFolder& folder, const std::filesystem::path& relative, uint32_t parent,
              int depth);
    StorageFolder FolderOf(const CameraObject& object) const;
    uint32_t Add(CameraObject object);
    void Probe(CameraObject& object);
    std::optional<std::vector<uint8_t>> ReadBytes(const CameraObject& object) const;
    uint16_t DeleteOne(uint32_t handle);

    std::vector<Storage> m_storages;
    std::map<uint32_t, CameraObject> m_objects;  // by handle, in the order added
    uint32_t m_nextHandle = 1;
    // The object data read last, so repeated reads of one photo skip the disk.
    uint32_t m_cachedHandle = 0;
    Bytes m_cachedData;
};

// The PTP DateTime text of a calendar time in local time: YYYYMMDDThhmmss.
std::u16string FormatDateTime(time_t when);

}  // namespace Camera
