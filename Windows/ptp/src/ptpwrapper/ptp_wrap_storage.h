// PTP::Storage: one storage of the camera, by its storage id.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct PTPContext;

namespace PTP {

class Session;
class Image;

class Storage {
public:
    // The storage holds its session, so it stays usable wherever it is copied to.
    Storage(std::shared_ptr<Session> session, uint32_t storageId);

    // 'GetImages()' - the image objects of this storage in every folder, in
    // the order the camera lists them. A storage the camera refuses (not
    // available, busy) has none.
    std::vector<Image> GetImages() const;

    uint32_t GetStorageID() const { return m_storageId; }
    Session* GetSession() const { return m_session.get(); }

private:
    std::vector<Image> ImagesAmongAllObjects() const;
    PTPContext* Context() const;

    std::shared_ptr<Session> m_session;
    uint32_t m_storageId;
};

}  // namespace PTP
