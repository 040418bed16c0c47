// A photo file in a folder: a memory card, a USB key, any folder.
#pragma once

#include "Apps/Picferry/Image.h"

class MassStorageImage final : public Image {
public:
    // Starts in eNew: a card photo may get a temporary copy first.
    MassStorageImage(std::u16string sourcePath, std::u16string title);

    // Copies the local file (the temporary copy, else the card file) to a new
    // file; a Dr. Halo picture takes its palette file along.
    void CopyTo(const std::u16string& destination) override;
    void DeleteSource() override;
    uint64_t GetSize() override;
    // A card photo always has a local file, so this always fails.
    void LoadFromSource(fipWinImage& image) override;
    std::u16string GetLocalPath() const override;

    const std::u16string m_sourcePath;
};
