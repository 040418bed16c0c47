// A photo object on a PTP camera.
#pragma once

#include <optional>

#include "Apps/Picferry/Image.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"

class PTPImage final : public Image {
public:
    // Starts in ePrepared and never gets a temporary copy. The title and
    // extension come from the object's file name, made safe to name a file.
    explicit PTPImage(const PTP::Image& cameraImage);

    // Reads the whole object from the camera and writes it to a new file;
    // throws PTP::PTPException for the camera, runtime_error for the file,
    // which is then removed again.
    void CopyTo(const std::u16string& destination) override;
    // Deletes the object on the camera; throws PTP::PTPException.
    void DeleteSource() override;
    // The last copy took the object's whole size, and the camera describes
    // the object now exactly as it did then.
    bool SourceMatchesCopy() override;
    // The object's compressed size from its object information.
    uint64_t GetSize() override;
    // Decodes the camera's thumbnail of the object.
    void LoadFromSource(fipWinImage& image) override;

    PTP::Image m_cameraImage;

private:
    // The object's information when the last whole copy was taken; none
    // while no copy holds the object's whole size.
    std::optional<PTPObjectInfo> m_infoOfCopy;
};
