// Any bytes as a picture a card or camera hands over, through the gate of
// the image records: the format and size are read from the header, then the
// picture is decoded whole (a camera's thumbnail) and at a thumbnail's
// reduced size (a card's photo), each only within the limits. Each promise
// is checked: a picture beyond a limit is refused before it is decoded
// (PictureTooLargeError, no other exception), and a decoded one holds no
// more pixels or bytes than the limits allow.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Apps/Picferry/ImageFiles.h"
#include "FuzzText.h"

namespace {

using FuzzText::Check;

void CheckWithinLimits(const fipImage& image) {
    const uint64_t width = image.getWidth(), height = image.getHeight();
    Check(width * height <= kMaxPicturePixels);
    Check((width * image.getBitsPerPixel() + 31) / 32 * 4 * height <= kMaxDecodeBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    // The decoders take a writable buffer; the input is the fuzzer's.
    std::vector<uint8_t> bytes(data, data + size);
    // A card photo's thumbnail is decoded with a size hint of 512 pixels.
    for (const int flags : {0, 512 << 16}) {
        fipImage image;
        try {
            if (LoadImageMemory(image, bytes.data(), uint32_t(bytes.size()), flags)) CheckWithinLimits(image);
        } catch (const PictureTooLargeError&) {
        }
    }
    return 0;
}
