// Pictures whose few bytes of header claim gigabytes of pixels, or pixels of
// many bytes each: their size is read before their pixels, they are not
// decoded and get no thumbnail, and they are still photos that copy whole.
#include <gtest/gtest.h>

#include "Apps/Picferry/ImageFiles.h"
#include "Apps/Picferry/MassStorageImage.h"
#include "Apps/Picferry/PicferryTestSupport.h"
#include "Platform/fs/PathApi.h"

namespace {

using PhotoFixtures::Format;
using PicferryTest::Machine;

// The picture at `path` (holding `bytes`) is refused before its decode,
// from the file and from memory; its record gets no thumbnail, and it copies whole.
void ExpectRefusedButCopiedWhole(const std::u16string& path, std::vector<uint8_t> bytes) {
    fipImage whole;
    EXPECT_THROW(LoadImageFile(whole, path), PictureTooLargeError);
    EXPECT_THROW(LoadImageMemory(whole, bytes.data(), uint32_t(bytes.size())), PictureTooLargeError);
    MassStorageImage image(path, u"CLAIM");
    EXPECT_NO_THROW(image.MakeThumbnail(kThumbnailWidth, kThumbnailHeight));
    EXPECT_EQ(image.GetThumbnail(), nullptr);
    const std::u16string copy = path + u".copy";
    image.CopyTo(copy);
    EXPECT_EQ(Machine::Read(copy), bytes);
}

const struct {
    Format format;
    const char16_t* name;
} kClaims[] = {{Format::ePng, u"E:\\CLAIM.PNG"},
               {Format::eProgressiveJpeg, u"E:\\CLAIM.JPG"},
               {Format::eBmp, u"E:\\CLAIM.BMP"},
               {Format::eTiff, u"E:\\CLAIM.TIF"}};

TEST(PictureSizeLimit, AHeaderClaimingMoreThanTheLimitIsNotDecodedButTheFileStillCopiesWhole) {
    Machine machine;
    for (const auto& claim : kClaims) {
        SCOPED_TRACE(std::string(claim.name, claim.name + std::char_traits<char16_t>::length(claim.name)));
        std::vector<uint8_t> bytes = PhotoFixtures::HeaderClaiming(claim.format, 30000, 30000);
        ASSERT_LT(bytes.size(), 5000u);
        const std::u16string path = machine.Put(claim.name, bytes);
        // The header alone says 30000 x 30000, and the file is a photo.
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPictureSize(path, width, height));
        EXPECT_EQ(width, 30000u);
        EXPECT_EQ(height, 30000u);
        EXPECT_TRUE(IsImageFile(path));

        ExpectRefusedButCopiedWhole(path, bytes);
    }
}

// Pictures within the pixel limit whose pixels take many bytes each: a few
// hundred bytes claiming 14000 x 14000 would take gigabytes to decode (3.1 GB
// of float RGBA, 1.5 GB of 16-bit RGBA, 1.5 GB of a progressive CMYK JPEG's
// coefficients even at the thumbnail's reduced size). Neither the thumbnail
// nor a camera's picture in memory is decoded; the photo still copies whole.
// The same kinds at a size within the memory limit are left to the decoder.
TEST(PictureMemoryLimit, ADecodeThatWouldTakeMoreThanTheLimitIsNotStartedButTheFileCopiesWhole) {
    Machine machine;
    const struct {
        Format format;
        const char16_t* name;
        unsigned fitting;  // a side whose square decode fits the limit
    } kKinds[] = {{Format::eRgbaFloatTiff, u"E:\\FLOAT.TIF", 3000},
                  {Format::eRgba16Png, u"E:\\DEEP.PNG", 4000},
                  {Format::eProgressiveCmykJpeg, u"E:\\CMYK.JPG", 4000}};
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(std::string(kind.name, kind.name + std::char_traits<char16_t>::length(kind.name)));
        std::vector<uint8_t> bytes = PhotoFixtures::HeaderClaiming(kind.format, 14000, 14000);
        ASSERT_LT(bytes.size(), 5000u);
        ASSERT_LE(uint64_t(14000) * 14000, kMaxPicturePixels);
        const std::u16string path = machine.Put(kind.name, bytes);
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPictureSize(path, width, height));
        EXPECT_EQ(width, 14000u);
        EXPECT_EQ(height, 14000u);

        ExpectRefusedButCopiedWhole(path, bytes);
        fipImage whole;
        const std::vector<uint8_t> fitting = PhotoFixtures::HeaderClaiming(kind.format, kind.fitting, kind.fitting);
        const std::u16string fittingPath = machine.Put(u"E:\\FITTING" + std::u16string(PathFindExtensionW(kind.name)), fitting);
        EXPECT_NO_THROW(LoadImageFile(whole, fittingPath));
    }
}

TEST(PictureSizeLimit, APictureWithinTheLimitDecodesFromAFileAndFromMemory) {
    Machine machine;
    std::vector<uint8_t> png = PhotoFixtures::Png(300, 200, 1);
    const std::u16string path = machine.Put(u"E:\\SMALL.PNG", png);
    fipImage fromFile, fromMemory;
    ASSERT_TRUE(LoadImageFile(fromFile, path));
    ASSERT_TRUE(LoadImageMemory(fromMemory, png.data(), uint32_t(png.size())));
    EXPECT_EQ(fromFile.getWidth(), 300u);
    EXPECT_EQ(fromMemory.getHeight(), 200u);
    MassStorageImage image(path, u"SMALL");
    image.MakeThumbnail(kThumbnailWidth, kThumbnailHeight);
    ASSERT_NE(image.GetThumbnail(), nullptr);
    EXPECT_EQ(image.GetThumbnail()->getWidth(), 128u);
}

}  // namespace
