// MassStorageImage.
#include "Apps/Picferry/MassStorageImage.h"

#include <stdexcept>

#include "Apps/Picferry/ImageFiles.h"
#include "Apps/Picferry/ReadOnlyFile.h"
#include "Platform/fs/FileApi.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/PathApi.h"

namespace {

// The same name in the same folder, with ".PAL" in place of the extension.
std::u16string PaletteName(const std::u16string& path) {
    const std::u16string_view extension(PathFindExtensionW(path.c_str()));
    return path.substr(0, path.size() - extension.size()) + u".PAL";
}

}  // namespace

MassStorageImage::MassStorageImage(std::u16string sourcePath, std::u16string title)
    : Image(std::move(title), true), m_sourcePath(std::move(sourcePath)) {
    m_extension = PathFindExtensionW(m_sourcePath.c_str());
}

void MassStorageImage::CopyTo(const std::u16string& destination) {
    const std::u16string& source = m_sourcePath;
    m_copyDigest = CopyDigest();
    if (!CopyFileW(source.c_str(), destination.c_str(), TRUE)) {
        const DWORD error = GetLastError();
        // A refusal names its cause only when it was the destination's: a
        // card file that cannot be read is a card gone or damaged.
        if (error == ERROR_ACCESS_DENIED && !ReadOnlyFile(source).IsOpen())
            throw std::runtime_error("Failed to copy image in MassStorageImage::CopyTo");
        ThrowCopyFailure(error, "Failed to copy image in MassStorageImage::CopyTo");
    }
    // A read-only photo on the card gives a writable copy.
    SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (FreeImage_GetFIFFromFilename(ToAnsiPath(source).c_str()) == FIF_CUT) {
        const std::u16string palette = PaletteName(destination);
        if (!CopyFileW(PaletteName(source).c_str(), palette.c_str(), TRUE)) {
            // A picture without its palette is no copy: nothing of it stays.
            DeleteFileW(destination.c_str());
            throw std::runtime_error("Failed to copy PAL file in MassStorageImage::CopyTo");
        }
        SetFileAttributesW(palette.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    m_copyDigest = CopyDigest::Of(destination);
}

bool MassStorageImage::SourceMatchesCopy() {
    const auto copy = m_copyDigest.Get();
    return copy && DigestOfFile(m_sourcePath) == copy;
}

void MassStorageImage::DeleteSource() {
    if (!DeleteFileW(m_sourcePath.c_str()))
        throw std::runtime_error("Failed to delete a file in MassStorageImage::DeleteSource");
}

uint64_t MassStorageImage::GetSize() {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(m_sourcePath.c_str(), GetFileExInfoStandard, &data))
        throw std::runtime_error("GetFileAttributesEx failed in MassStorageImage::GetSize");
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void MassStorageImage::LoadFromSource(fipWinImage&) {
    throw std::runtime_error("Failed to load image from file system!");
}

std::u16string MassStorageImage::GetLocalPath() const { return m_tempPath.empty() ? m_sourcePath : m_tempPath; }
