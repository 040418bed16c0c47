// The simulated camera's storages and objects.
#include "Machine/devices/camera/CameraStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/camera/PtpPacker.h"
#include "Platform/base/Utf.h"

namespace Camera {

namespace {

namespace fs = std::filesystem;

// A storage's folders are read this deep, as a camera's DCIM tree goes.
constexpr int kMaxDepth = 8;
// 10 September 2004, 07:27:49 local: the date of objects added in memory.
constexpr int kDefaultYear = 2004, kDefaultMonth = 9, kDefaultDay = 10;

// Changes ASCII letters only, so extensions compare without regard to case, and other characters
// stay as they are.
std::u16string Lower(std::u16string text) {
    for (auto& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return text;
}

// Only the text after the last dot counts. "IMG_0001.JPG" gives "jpg" and so kFormatExifJpeg,
// while "MOVIE.MOV", a name without a dot, and a name ending in a dot all give kFormatUndefined.
uint16_t FormatFromName(const std::u16string& name) {
    const size_t dot = name.rfind(u'.');
    const std::u16string ext = dot == std::u16string::npos ? u"" : Lower(name.substr(dot + 1));
    if (ext == u"jpg" || ext == u"jpeg" || ext == u"jpe") return kFormatExifJpeg;
    if (ext == u"tif" || ext == u"tiff") return kFormatTiff;
    if (ext == u"png") return kFormatPng;
    if (ext == u"bmp") return kFormatBmp;
    if (ext == u"gif") return kFormatGif;
    return kFormatUndefined;
}

// extension() keeps the dot, so "IMG_0001.THM" yields ".THM", which lowers to ".thm" and matches.
bool IsThumbnailFile(const std::string& name) { return Lower(Utf8ToUtf16(fs::path(name).extension().string())) == u".thm"; }

// The thumbnail file a camera writes beside a photo.
fs::path ThumbnailBeside(const fs::path& photo) { return fs::path(photo).replace_extension(".THM"); }

// mktime reads these fields as local time, so FormatDateTime, which converts back with
// localtime_r, shows them as they are set here.
time_t DefaultDate() {
    std::tm t{};
    t.tm_year = kDefaultYear - 1900;
    t.tm_mon = kDefaultMonth - 1;
    t.tm_mday = kDefaultDay;
    t.tm_hour = 7;
    t.tm_min = 27;
    t.tm_sec = 49;
    t.tm_isdst = 0;
    return std::mktime(&t);
}

}  // namespace

// Example: 10 September 2004, 07:27:49 local time gives "20040910T072749". The buffer of 32
// comfortably holds those 15 characters and the terminator.
std::u16string FormatDateTime(time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return Utf8ToUtf16(text);
}

// The storage is marked present, and a folder-backed one is scanned from its root with parent 0 at
// depth 0. All storages draw handles from the one shared counter.
void CameraStore::AddStorage(const StorageConfig& config) {
    m_storages.push_back({config, true});
    if (!config.folder.empty()) Scan(config.id, StorageFolder(config.folder), {}, 0, 0);
}

// The slot is marked not present, so StorageIds lists it, while StorageInfo and ObjectHandles
// answer kStoreNotAvailable for it.
void CameraStore::AddEmptySlot(uint32_t id) {
    StorageConfig slot;
    slot.id = id;
    m_storages.push_back({slot, false});
}

// Handles count up from 1 and are not reused after a deletion. This keeps parent 0 free to mean
// "in the root".
uint32_t CameraStore::Add(CameraObject object) {
    object.handle = m_nextHandle++;
    const uint32_t handle = object.handle;
    m_objects.emplace(handle, std::move(object));
    return handle;
}

// Depth-first: a folder's object is added before its contents, so a child's handle is always
// greater than its parent's. Entries come in the order that List gives them; the scan in the tests
// gives name order. A folder found at depth 8 becomes an object, but its entries would be at depth
// 9 and are not read.
void CameraStore::Scan(uint32_t storageId, const StorageFolder& folder, const fs::path& relative, uint32_t parent,
                       int depth) {
    if (depth > kMaxDepth) return;
    for (const auto& e : folder.List(relative)) {
        CameraObject object;
        object.storageId = storageId;
        object.parent = parent;
        object.name = Utf8ToUtf16(e.name);
        object.path = relative / e.name;
        // A folder has no capture time of its own, so both dates take the entry's modification
        // time.
        object.captureDate = object.modificationDate = e.status.st_mtime;
        if (e.IsFolder()) {
            object.format = kFormatAssociation;
            // The path is copied before the object is moved into Add, because the recursion still
            // needs it.
            const fs::path below = object.path;
            const uint32_t handle = Add(std::move(object));
            Scan(storageId, folder, below, handle, depth + 1);
        } else if (!IsThumbnailFile(e.name)) {
            object.format = FormatFromName(object.name);
            // When the owner write bit is clear, the object is reported write-protected, and
            // DeleteOne refuses it.
            object.protection = (e.status.st_mode & S_IWUSR) ? 0 : 1;
            Add(std::move(object));
        }
    }
}

// The data sits in a shared buffer that ObjectData hands out directly. A thumbnail that is given
// is declared as 160x120 whatever its real size, and thumbnailTried keeps Probe from replacing it.
// The path stays empty, so ReadBytes and DeleteOne never touch the disk for this object.
uint32_t CameraStore::AddObject(uint32_t storageId, std::u16string name, std::vector<uint8_t> bytes,
                                uint32_t parent, uint16_t format, std::optional<std::vector<uint8_t>> thumbnail) {
    CameraObject object;
    object.storageId = storageId;
    object.parent = parent;
    object.format = format ? format : FormatFromName(name);
    object.name = std::move(name);
    object.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    object.captureDate = object.modificationDate = DefaultDate();
    if (thumbnail) {
        object.thumbnail = Thumbnail{std::move(*thumbnail), 160, 120};
        object.thumbnailTried = true;
    }
    return Add(std::move(object));
}

uint32_t CameraStore::AddFolder(uint32_t storageId, std::u16string name, uint32_t parent) {
    CameraObject object;
    object.storageId = storageId;
    object.parent = parent;
    object.format = kFormatAssociation;
    object.name = std::move(name);
    object.captureDate = object.modificationDate = DefaultDate();
    return Add(std::move(object));
}

// A linear search that returns the first storage with the id, so a later storage with a repeated
// id is never found.
const CameraStore::Storage* CameraStore::FindStorage(uint32_t id) const {
    for (const auto& s : m_storages)
        if (s.config.id == id) return &s;
    return nullptr;
}

StorageFolder CameraStore::FolderOf(const CameraObject& object) const {
    const Storage* s = FindStorage(object.storageId);
    return StorageFolder(s ? s->config.folder : fs::path());
}

const CameraObject* CameraStore::Find(uint32_t handle) const {
    const auto it = m_objects.find(handle);
    return it == m_objects.end() ? nullptr : &it->second;
}

std::vector<uint32_t> CameraStore::StorageIds() const {
    std::vector<uint32_t> ids;
    for (const auto& s : m_storages) ids.push_back(s.config.id);
    return ids;
}

// Only in-memory data counts as used space, because folder-backed objects hold no bytes here. Free
// space is 1 GiB minus that sum and never goes below 0. For example, 3 MiB held in memory leaves
// 1021 MiB free.
uint16_t CameraStore::StorageInfo(uint32_t storageId, std::vector<uint8_t>& dataset) const {
    const Storage* s = FindStorage(storageId);
    if (!s) return kInvalidStorageID;
    if (!s->present) return kStoreNotAvailable;
    uint64_t used = 0;
    for (const auto& [handle, o] : m_objects)
        if (o.storageId == storageId && o.bytes) used += o.bytes->size();
    constexpr uint64_t kCapacity = 1ull << 30;
    PtpPacker p;
    p.U16(0x0004)                             // StorageType: removable RAM
        .U16(0x0002)                          // FilesystemType: generic hierarchical
        .U16(s->config.readOnly ? 0x0001 : 0x0000)  // AccessCapability
        .U64(kCapacity)
        .U64(kCapacity > used ? kCapacity - used : 0)
        .U32(0xFFFFFFFF)  // FreeSpaceInImages: not used
        .String(s->config.description)
        .String(s->config.volumeLabel);
    dataset = p.Take();
    return kOk;
}

// The storage is checked first, then the parent, and only then are objects filtered. The parent
// must exist and be a folder. Handles come out in ascending order because m_objects is a map.
uint16_t CameraStore::ObjectHandles(uint32_t storageId, uint32_t format, uint32_t parent,
                                    std::vector<uint32_t>& handles) const {
    handles.clear();
    if (storageId != kAllStorages) {
        const Storage* s = FindStorage(storageId);
        if (!s) return kInvalidStorageID;
        if (!s->present) return kStoreNotAvailable;
    }
    if (parent != 0 && parent != kRootParent) {
        const CameraObject* folder = Find(parent);
        if (!folder) return kInvalidObjectHandle;
        if (folder->format != kFormatAssociation) return kInvalidParentObject;
    }
    for (const auto& [handle, o] : m_objects) {
        if (storageId != kAllStorages && o.storageId != storageId) continue;
        // kAllImageFormats keeps only 0x38xx formats, 0 keeps everything, and any other value must
        // match exactly.
        if (format == kAllImageFormats ? !IsImageFormat(o.format) : (format != 0 && o.format != format)) continue;
        // kRootParent keeps root objects only, 0 keeps objects at any depth, and any other value
        // keeps only that folder's direct children.
        if (parent == kRootParent ? o.parent != 0 : (parent != 0 && o.parent != parent)) continue;
        handles.push_back(handle);
    }
    return kOk;
}

// Runs at most once per object, and folders are never probed. A non-image, or an image whose bytes
// cannot be read, is still marked probed, so it gets no facts or thumbnail and no further attempt
// is made.
void CameraStore::Probe(CameraObject& object) {
    if (object.probed || object.format == kFormatAssociation) return;
    object.probed = true;
    if (!IsImageFormat(object.format)) return;
    const auto bytes = ReadBytes(object);
    if (!bytes) return;
    object.facts = ProbeImage(*bytes);
    if (!object.thumbnailTried) {
        object.thumbnailTried = true;
        const StorageFolder folder = FolderOf(object);
        // An in-memory object has no path, so without a thumbnail given to it one is always made
        // from its bytes.
        const fs::path beside = object.path.empty() ? fs::path() : ThumbnailBeside(object.path);
        // When a .THM exists, its picture is used, with dimensions probed from it or 0 if it
        // cannot be probed. If reading it fails, the object ends up with no thumbnail and none is
        // made instead.
        if (!beside.empty() && folder.FileStatus(beside)) {
            if (auto thm = folder.Read(beside)) {
                const auto facts = ProbeImage(*thm);
                object.thumbnail = Thumbnail{std::move(*thm), facts ? facts->width : 0, facts ? facts->height : 0};
            }
        } else {
            object.thumbnail = MakeThumbnail(*bytes);
        }
    }
}

// In-memory data is copied out. A folder-backed object is read afresh on every call.
std::optional<std::vector<uint8_t>> CameraStore::ReadBytes(const CameraObject& object) const {
    if (object.bytes) return *object.bytes;
    if (object.path.empty()) return std::nullopt;
    return FolderOf(object).Read(object.path);
}

// Probe runs first so the thumbnail and image fields are filled. A folder-backed file whose status
// cannot be read reports size 0. Sizes above 0xFFFFFFFE are written as 0xFFFFFFFF. The fields
// follow the order of the PTP ObjectInfo dataset.
uint16_t CameraStore::ObjectInfo(uint32_t handle, std::vector<uint8_t>& dataset) {
    const auto it = m_objects.find(handle);
    if (it == m_objects.end()) return kInvalidObjectHandle;
    CameraObject& o = it->second;
    Probe(o);
    uint64_t size = 0;
    if (o.bytes) {
        size = o.bytes->size();
    } else if (o.format != kFormatAssociation) {
        const auto status = FolderOf(o).FileStatus(o.path);
        size = status ? static_cast<uint64_t>(status->st_size) : 0;
    }
    const Thumbnail* thumb = o.thumbnail ? &*o.thumbnail : nullptr;
    PtpPacker p;
    p.U32(o.storageId)
        .U16(o.format)
        .U16(o.protection)
        .U32(size > 0xFFFFFFFEull ? 0xFFFFFFFF : static_cast<uint32_t>(size))
        .U16(thumb ? kFormatJfif : 0)
        .U32(thumb ? static_cast<uint32_t>(thumb->jpeg.size()) : 0)
        .U32(thumb ? thumb->width : 0)
        .U32(thumb ? thumb->height : 0)
        .U32(o.facts ? o.facts->width : 0)
        .U32(o.facts ? o.facts->height : 0)
        .U32(o.facts ? o.facts->bitDepth : 0)
        .U32(o.parent)
        .U16(o.format == kFormatAssociation ? kAssociationGenericFolder : 0)
        .U32(0)
        .U32(0)
        .String(o.name)
        .String(FormatDateTime(o.captureDate))
        .String(FormatDateTime(o.modificationDate))
        .String(u"");
    dataset = p.Take();
    return kOk;
}

// In-memory data is shared as it is stored. A file is kept in a one-entry cache, so asking for the
// same handle again skips the read, while asking for another handle replaces the entry. A failed
// read answers kGeneralError and leaves the cache unchanged.
uint16_t CameraStore::ObjectData(uint32_t handle, Bytes& data) {
    const CameraObject* o = Find(handle);
    if (!o || o->format == kFormatAssociation) return kInvalidObjectHandle;
    if (o->bytes) {
        data = o->bytes;
        return kOk;
    }
    if (m_cachedHandle != handle || !m_cachedData) {
        auto bytes = FolderOf(*o).Read(o->path);
        if (!bytes) return kGeneralError;
        m_cachedData = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
        m_cachedHandle = handle;
    }
    data = m_cachedData;
    return kOk;
}

// The thumbnail bytes are copied into a new buffer on each call.
uint16_t CameraStore::ThumbData(uint32_t handle, Bytes& data) {
    const auto it = m_objects.find(handle);
    if (it == m_objects.end()) return kInvalidObjectHandle;
    Probe(it->second);
    if (!it->second.thumbnail) return kNoThumbnailPresent;
    data = std::make_shared<const std::vector<uint8_t>>(it->second.thumbnail->jpeg);
    return kOk;
}

// Checks run in this order: an unknown handle, a read-only storage, then a protected object. A
// folder first deletes its children. If one child fails, the result is kPartialDeletion, the
// children already removed stay removed, and the folder itself remains.
uint16_t CameraStore::DeleteOne(uint32_t handle) {
    const auto it = m_objects.find(handle);
    if (it == m_objects.end()) return kInvalidObjectHandle;
    const Storage* s = FindStorage(it->second.storageId);
    if (s && s->config.readOnly) return kStoreReadOnly;
    if (it->second.protection) return kObjectWriteProtected;
    if (it->second.format == kFormatAssociation) {
        // A folder goes with everything in it.
        std::vector<uint32_t> children;
        for (const auto& [h, o] : m_objects)
            if (o.parent == handle) children.push_back(h);
        for (const uint32_t child : children)
            if (const uint16_t rc = DeleteOne(child); rc != kOk) return kPartialDeletion;
    }
    CameraObject& o = m_objects.at(handle);
    if (!o.path.empty()) {
        // Within the storage's folder only; one already gone is deleted.
        const StorageFolder folder = FolderOf(o);
        const bool isFolder = o.format == kFormatAssociation;
        // A file or folder that is already gone (ENOENT) counts as deleted. Any other failure
        // keeps the object and answers kGeneralError. The .THM beside a photo is removed without
        // checking the result.
        if (!folder.Remove(o.path, isFolder) && errno != ENOENT) return kGeneralError;
        if (!isFolder) folder.Remove(ThumbnailBeside(o.path), false);
    }
    // The cache entry is dropped, so a later handle cannot be served this object's old bytes.
    if (m_cachedHandle == handle) m_cachedData.reset();
    m_objects.erase(handle);
    return kOk;
}

// With kAllObjects, only root-level objects are collected, filtered by format (0 means any), and a
// folder takes its contents with it. The count check skips handles that are no longer present. A
// single failure turns the whole result into kPartialDeletion, while the others are still deleted.
uint16_t CameraStore::Delete(uint32_t handle, uint32_t format) {
    if (handle != kAllObjects) return DeleteOne(handle);
    std::vector<uint32_t> all;
    for (const auto& [h, o] : m_objects)
        if (o.parent == 0 && (format == 0 || o.format == format)) all.push_back(h);
    bool partial = false;
    for (const uint32_t h : all)
        if (m_objects.count(h) && DeleteOne(h) != kOk) partial = true;
    return partial ? kPartialDeletion : kOk;
}

}  // namespace Camera
