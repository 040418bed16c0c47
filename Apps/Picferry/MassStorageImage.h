// A photo file in a folder: a memory card, a USB key, any folder.
#pragma once

#include <optional>

#include "Apps/Picferry/FileDigest.h"
#include "Apps/Picferry/Image.h"

class MassStorageImage final : public Image {
public:
    // Starts in eNew: a card photo may get a temporary copy first.
    MassStorageImage(std::u16string sourcePath, std::u16string title);

    // Copies the card file to a new file with the host's file copy and reads
    // the copy back for its digest beside the next copy; a Dr. Halo picture
    // takes its palette file along. The card file itself is read, never the
    // temporary copy, so a copy always holds what the card holds now (a card
    // swapped or a photo rewritten since the temporary copy was made
    // included). A copy that fails leaves nothing.
    void CopyTo(const std::u16string& destination) override;
    void DeleteSource() override;
    // The card file's bytes now have the digest of the last copy.
    bool SourceMatchesCopy() override;
    // The digest of the last copy, once it is read back; nullopt without one.
    std::optional<ContentDigest> DigestOfCopy() const { return m_copyDigest.Get(); }
    uint64_t GetSize() override;
    // A card photo always has a local file, so this always fails.
    void LoadFromSource(fipWinImage& image) override;
    std::u16string GetLocalPath() const override;

    const std::u16string m_sourcePath;

private:
    CopyDigest m_copyDigest;
};
