// PTP::Image: one image object on a storage, with its ObjectInfo cached on
// first need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Windows/ptp/src/ptpOperations.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_storage.h"

namespace PTP {

class Image {
public:
    // Keeps a copy of its storage, so an Image outlives the vector it came in.
    Image(Storage storage, uint32_t handle);
    // An image whose ObjectInfo was read already (a whole dataset).
    Image(Storage storage, uint32_t handle, PTPObjectInfo info);

    // 'GetImageInfo()' - the cached ObjectInfo, fetched while its StorageID
    // is 0; throws PTPException when the fetch fails. A camera's refusal or
    // a malformed dataset leaves it empty, to be asked again.
    const PTPObjectInfo& GetImageInfo();
    // The Filename; empty when the camera sent none.
    std::u16string GetFilename();

    // 'GetData()' - the object's bytes and their count. Throws PTPException
    // when they cannot be taken for the whole object: the transfer failed,
    // the camera answered other than OK after sending them, or they differ
    // from the size the object's information gave. An object of 0 bytes
    // gives an empty (null) array and size 0.
    std::shared_ptr<uint8_t[]> GetData(uint32_t& size);
    // 'GetThumbnail()' - the thumbnail's bytes, judged as GetData judges.
    std::shared_ptr<uint8_t[]> GetThumbnail(uint32_t& size);
    // 'Delete()' - deletes the object; throws PTPException unless the camera
    // answers OK, its result the camera's code (or the layer's negative one).
    void Delete();

    uint32_t GetHandle() const { return m_handle; }
    const Storage& GetStorage() const { return m_storage; }

private:
    PTPContext* Context() const;

    Storage m_storage;
    uint32_t m_handle;
    PTPObjectInfo m_info;
};

}  // namespace PTP
