// One photo of the source as the wizard carries it: its title, its state on
// the way through the pages, an optional temporary copy on the local disk,
// its thumbnail, whether it is selected and where it was copied. Two kinds
// derive from it: a photo file in a folder and a photo object on a camera.
//
// Records are shared by the main thread and the page workers without a lock;
// each field has one writer at a time (the pages' protocols see to that).
// The fields a worker hands over to another thread are atomics: the state,
// the selection, and the thumbnail, which is published whole.
#pragma once

#include <atomic>
#include <mutex>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "Platform/base/WinTypes.h"
#include "Platform/gdi/FipWinImage.h"

class Image {
public:
    enum State : int {
        eNew = 0,             // a card photo without a temporary-copy decision yet
        ePrepared = 1,        // ready for its thumbnail
        eThumbnailReady = 2,  // the thumbnail attempt succeeded
        eTransferred = 3,     // copied to the destination
        eFailed = 4,          // the thumbnail failed; the photo can no longer be selected
    };

    // eNew when the photo may get a temporary copy, else ePrepared.
    Image(std::u16string title, bool needsTempCopy);
    // Deletes the temporary copy and frees the thumbnail.
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Copies the photo to a new file at `destination`; throws on failure.
    virtual void CopyTo(const std::u16string& destination) = 0;
    // Decodes the photo and scales it to fit `width` x `height`; see Image.cpp.
    // A picture too large to decode (kMaxPicturePixels) gets no thumbnail.
    virtual void MakeThumbnail(unsigned width, unsigned height);
    // Deletes the photo on the card or camera; throws on failure.
    virtual void DeleteSource() = 0;
    // True when the source, as it is now, holds exactly what the last CopyTo
    // wrote; only then may DeleteSource follow the copy.
    virtual bool SourceMatchesCopy() = 0;
    // The source photo's size in bytes; throws when it cannot be read.
    virtual uint64_t GetSize() = 0;
    // Decodes the photo into `image` when there is no local file; throws on failure.
    virtual void LoadFromSource(fipWinImage& image) = 0;
    // The local file to read the photo from; "" when there is none.
    virtual std::u16string GetLocalPath() const;

    // The decoded photo: from the local file, else from the source. Throws
    // "Failed to load image in Image::Load" when the local file won't decode.
    std::unique_ptr<fipWinImage> Load();
    // Paints the photo's cell into `rect` of `dc`: the thumbnail centred on
    // black, or a white framed box (with a red cross when the thumbnail failed).
    void Draw(HDC dc, const RECT& rect) const;
    // Deletes the temporary copy, if any, and forgets its name.
    void DeleteTempCopy();

    // The thumbnail as published; null until MakeThumbnail succeeded.
    std::shared_ptr<const fipWinImage> GetThumbnail() const {
        std::lock_guard lock(m_thumbnailMutex);
        return m_thumbnail;
    }

    std::atomic<int> m_state;
    std::u16string m_title;     // the file name without its extension; names the copy
    std::u16string m_tempPath;  // full path of the temporary copy, "" when there is none
    // Published by the thumbnail worker, read by the page: behind a mutex,
    // which every checker understands (an atomic shared_ptr's inner lock is not).
    mutable std::mutex m_thumbnailMutex;
    std::shared_ptr<const fipWinImage> m_thumbnail;
    std::atomic<bool> m_selected{false};
    std::u16string m_extension;        // with its dot (".JPG"), "" when the name has none
    std::u16string m_destinationPath;  // the copy the transfer made, "" until then

private:
    // The photo decoded for a thumbnail of `width` x `height`, and the size of
    // the photo itself (a JPEG is decoded at a reduced size when that is enough).
    std::unique_ptr<fipWinImage> LoadForThumbnail(unsigned width, unsigned height, unsigned& fullWidth,
                                                  unsigned& fullHeight);
};

// A copy that failed with the cause the system gave (a Win32 code), so the
// user can be told it: access denied, a name too long for the path.
class CopyError : public std::runtime_error {
public:
    CopyError(DWORD error, const char* what) : std::runtime_error(what), m_error(error) {}
    DWORD Error() const { return m_error; }

private:
    DWORD m_error;
};

// A copy that failed because the destination's disk is full: trying the
// other photos would fail the same way.
class DiskFullError : public CopyError {
public:
    using CopyError::CopyError;
};

// A failed copy's exception: DiskFullError when `error` (a Win32 code) says
// the disk is full, CopyError otherwise, each with `what`.
[[noreturn]] void ThrowCopyFailure(DWORD error, const char* what);

constexpr unsigned kThumbnailWidth = 128;
constexpr unsigned kThumbnailHeight = 96;
// Room left on the temporary folder's volume after a temporary copy: 500 MiB.
constexpr uint64_t kTempSpaceReserve = 0x1F400000;
