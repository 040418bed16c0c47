// The image record's thumbnail, loading, cell drawing and temporary copy,
// on real photo files.
#include "Apps/Picferry/Image.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <stdexcept>
#include <tuple>

#include "Apps/Picferry/ImageFiles.h"
#include "Apps/Picferry/MassStorageImage.h"
#include "Apps/Picferry/PicferryTestSupport.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/GdiTestSupport.h"

namespace {

using PhotoFixtures::Jpeg;
using PhotoFixtures::Png;
using PicferryTest::Machine;

// One picture to write to the card and the size its thumbnail must have: the largest size with the
// picture's shape that fits 128 x 96, each side truncated.
struct ThumbnailCase {
    const char* what;
    // Builds the file's bytes from the width, the height and a seed for its content.
    std::vector<uint8_t> (*make)(unsigned, unsigned, uint8_t);
    unsigned width, height;
    unsigned thumbWidth, thumbHeight;
};

// Adapters that give the JPEG-with-Exif and plain PNG builders one signature, so a table row can
// point at either.
std::vector<uint8_t> ExifJpeg(unsigned w, unsigned h, uint8_t seed) { return PhotoFixtures::WithExif(Jpeg(w, h, seed)); }
std::vector<uint8_t> PlainPng(unsigned w, unsigned h, uint8_t seed) { return Png(w, h, seed); }

// Worked rows: 3001 x 2001 scales by min(128/3001, 96/2001) = 0.04265, so the height is 2001 x
// 0.04265 = 85.3, truncated to 85; the panorama scales by 128/1000 = 0.128 to 12.8 and then 12
// rows; 64 x 48 scales by 2 and is enlarged to 128 x 96.
TEST(ImageThumbnail, FitsTheCellKeepingTheShape) {
    const ThumbnailCase cases[] = {
        {"landscape photo", &ExifJpeg, 4000, 3000, 128, 96},
        {"portrait photo", &ExifJpeg, 3000, 4000, 72, 96},
        {"small picture is enlarged", &PlainPng, 64, 48, 128, 96},
        {"odd size", &ExifJpeg, 3001, 2001, 128, 85},
        {"wide panorama", &PlainPng, 1000, 100, 128, 12},
    };
    Machine machine;
    for (const ThumbnailCase& c : cases) {
        SCOPED_TRACE(c.what);
        MassStorageImage image(machine.Put(u"E:\\DCIM\\PHOTO", c.make(c.width, c.height, 1)), u"PHOTO");
        image.MakeThumbnail(kThumbnailWidth, kThumbnailHeight);
        auto thumbnail = image.GetThumbnail();
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->getWidth(), c.thumbWidth);
        EXPECT_EQ(thumbnail->getHeight(), c.thumbHeight);
    }
}

// Largest and mean difference of one colour channel between two pictures of one size.
struct Difference {
    int largest = 0;
    double mean = 0;
};
// Compares pixels through FreeImage_GetPixelColor at a's size, so b must be at least as large (the
// caller asserts equal sizes); the mean is over 3 x width x height channel values. The const_cast
// is there because fipImage converts to FIBITMAP* only through a non-const operator.
Difference ChannelDifference(const fipImage& a, const fipImage& b) {
    int largest = 0;
    double sum = 0;
    for (unsigned y = 0; y < a.getHeight(); ++y)
        for (unsigned x = 0; x < a.getWidth(); ++x) {
            RGBQUAD pa{}, pb{};
            FreeImage_GetPixelColor(static_cast<FIBITMAP*>(const_cast<fipImage&>(a)), x, y, &pa);
            FreeImage_GetPixelColor(static_cast<FIBITMAP*>(const_cast<fipImage&>(b)), x, y, &pb);
            for (int d : {std::abs(pa.rgbRed - pb.rgbRed), std::abs(pa.rgbGreen - pb.rgbGreen),
                          std::abs(pa.rgbBlue - pb.rgbBlue)}) {
                largest = std::max(largest, d);
                sum += d;
            }
        }
    return {largest, sum / (3.0 * a.getWidth() * a.getHeight())};
}

// The thumbnail from MakeThumbnail must stay within 12 levels per channel, and 2 on average, of a
// full decode box-filtered to the same size; odd sizes and a small 300 x 400 picture are included.
TEST(ImageThumbnail, AReducedJpegDecodeGivesTheFullDecodesThumbnail) {
    Machine machine;
    for (auto [w, h] : {std::pair{4000u, 3000u}, {3001u, 2001u}, {2592u, 1944u}, {300u, 400u}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::u16string path = machine.Put(u"E:\\IMG.JPG", ExifJpeg(w, h, 3));
        MassStorageImage image(path, u"IMG");
        image.MakeThumbnail(kThumbnailWidth, kThumbnailHeight);
        auto thumbnail = image.GetThumbnail();
        ASSERT_TRUE(thumbnail);

        fipImage full;
        ASSERT_TRUE(LoadImageFile(full, path, 0));
        // This is the same fit the thumbnail uses, so 3001 x 2001 gives 128 x 85 and 300 x 400
        // gives 72 x 96 (scale 0.24).
        const double scale = std::min(128.0 / w, 96.0 / h);
        ASSERT_TRUE(full.rescale(unsigned(w * scale), unsigned(h * scale), FILTER_BOX));
        // Sizes are checked first because ChannelDifference reads both pictures at the first one's
        // size.
        ASSERT_EQ(thumbnail->getWidth(), full.getWidth());
        ASSERT_EQ(thumbnail->getHeight(), full.getHeight());
        const Difference difference = ChannelDifference(*thumbnail, full);
        EXPECT_LE(difference.largest, 12);
        EXPECT_LE(difference.mean, 2.0);
    }
}

// A 1 x 10000 picture scales by 96/10000 = 0.0096, which gives a width of 0 and so no thumbnail at
// all. A later call with a zero height leaves the earlier thumbnail in place, as the very same
// object.
TEST(ImageThumbnail, ARescaleToNothingKeepsThePreviousThumbnail) {
    Machine machine;
    MassStorageImage image(machine.Put(u"E:\\TALL.PNG", Png(1, 10000)), u"TALL");
    image.MakeThumbnail(kThumbnailWidth, kThumbnailHeight);
    EXPECT_FALSE(image.GetThumbnail());

    MassStorageImage photo(machine.Put(u"E:\\A.PNG", Png(64, 48)), u"A");
    photo.MakeThumbnail(128, 96);
    auto first = photo.GetThumbnail();
    ASSERT_TRUE(first);
    photo.MakeThumbnail(1, 0);
    EXPECT_EQ(photo.GetThumbnail(), first);
}

// A JPEG that is cut short and a two-byte file both raise the load error message, and neither
// leaves a thumbnail behind.
TEST(ImageLoad, AFileThatWontDecodeFailsWithTheLoadError) {
    Machine machine;
    for (const std::vector<uint8_t>& bytes : {PhotoFixtures::CorruptJpeg(640, 480), std::vector<uint8_t>{'h', 'i'}}) {
        MassStorageImage image(machine.Put(u"E:\\BROKEN.JPG", bytes), u"BROKEN");
        try {
            image.MakeThumbnail(128, 96);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed to load image in Image::Load");
        }
        EXPECT_FALSE(image.GetThumbnail());
    }
}

// Content decides first: JPEG bytes in a .dat file or a file with no extension count as pictures.
// The name only decides when the content is unknown, so text in a .jpg counts and text in README
// does not. Non-ASCII names must open too.
TEST(ImageFiles, PhotosAreKnownByContentElseByName) {
    Machine machine;
    const struct {
        std::u16string path;
        std::vector<uint8_t> bytes;
        bool image;
    } cases[] = {
        {u"E:\\IMG_0001.JPG", ExifJpeg(64, 48, 0), true},
        {u"E:\\scan.png", Png(8, 8), true},
        {u"E:\\renamed.dat", Jpeg(8, 8), true},
        {u"E:\\notes.txt", {'t', 'e', 'x', 't'}, false},
        {u"E:\\text.jpg", {'t', 'e', 'x', 't'}, true},
        {u"E:\\README", {'t', 'e', 'x', 't'}, false},
        {u"E:\\cut short.jpg", PhotoFixtures::CorruptJpeg(64, 48), true},
        {u"E:\\写真.jpg", Jpeg(8, 8), true},
        {u"E:\\фото", Jpeg(8, 8), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PhotoFixtures::HostPath(c.path).string());
        machine.Put(c.path, c.bytes);
        EXPECT_EQ(IsImageFile(c.path), c.image);
    }
}

// What a card's host folder may hold besides files: a FIFO (whose open
// waits for a writer) and a device node (whose reads may never end) open as
// nothing there, at once: no look at the photo and no copy of it waits.
TEST(ImageFiles, ACardEntryThatIsNoFileOpensAsNothingWithoutWaiting) {
    // The device node is made only when running as root, since mknod of a character device needs
    // that privilege; if mknod fails, only the FIFO is checked.
    Machine machine;
    machine.Put(u"E:\\DCIM\\IMG_0001.JPG", Jpeg(8, 8));
    const auto folder = PhotoFixtures::HostPath(u"E:\\DCIM");
    ASSERT_EQ(::mkfifo((folder / "PIPE.JPG").c_str(), 0600), 0);
    std::vector<std::u16string> entries = {u"E:\\DCIM\\PIPE.JPG"};
    if (::geteuid() == 0 && ::mknod((folder / "NULL.JPG").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        entries.push_back(u"E:\\DCIM\\NULL.JPG");
    for (const std::u16string& entry : entries) {
        SCOPED_TRACE(Utf16ToUtf8(entry));
        // The load and the copy run on another thread, so a blocking open shows up as a timeout
        // instead of a hung test. GetLastError is read on that same thread because the last error
        // is kept per thread, and it reports on the copy.
        auto looked = std::async(std::launch::async, [&] {
            fipImage picture;
            const bool loaded = LoadImageFile(picture, entry) != FALSE;
            const bool copied = CopyFileW(entry.c_str(), u"C:\\COPY.JPG", TRUE) != FALSE;
            return std::tuple{loaded, copied, GetLastError()};
        });
        const bool answered = looked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(answered);
        // A look that waits in the FIFO's open is let go by a writer, as often as it waits.
        while (looked.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            ::close(::open((folder / "PIPE.JPG").c_str(), O_RDWR | O_NONBLOCK));
        // get() runs only once the loop has seen the result ready, so it cannot block.
        const auto [loaded, copied, error] = looked.get();
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(copied);
        EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(Machine::Exists(u"C:\\COPY.JPG"));
        // Clears any copy that was made anyway, so that CopyFileW, with fail-if-exists set, starts
        // the next entry from an empty target.
        DeleteFileW(u"C:\\COPY.JPG");
    }
}

// The expected bytes are the UTF-8 form of each character. An empty path has no narrow form, so it
// throws.
TEST(ImageFiles, TheNarrowPathHoldsEveryCharacter) {
    EXPECT_EQ(ToAnsiPath(u"E:\\写真\\фото.jpg"), "E:\\\xE5\x86\x99\xE7\x9C\x9F\\\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.jpg");
    EXPECT_THROW(ToAnsiPath(u""), std::runtime_error);
}

// The counter starts at 1. KFY1.JPG is free, so it is returned and the counter stays at 1. With
// KFY1 and KFY2 taken, the counter moves on to 3. An empty extension adds no dot.
TEST(ImageFiles, TemporaryNamesSkipNamesThatExist) {
    Machine machine;
    const std::u16string temp = Machine::TempFolder();
    unsigned counter = 1;
    EXPECT_EQ(MakeTempFileName(temp, counter, u".JPG"), temp + u"KFY1.JPG");
    EXPECT_EQ(counter, 1u);
    machine.Put(temp + u"KFY1.JPG", "taken");
    machine.Put(temp + u"KFY2.JPG", "taken");
    EXPECT_EQ(MakeTempFileName(temp, counter, u".JPG"), temp + u"KFY3.JPG");
    EXPECT_EQ(counter, 3u);
    EXPECT_EQ(MakeTempFileName(temp, counter, u""), temp + u"KFY3");
    // An extension from the card never leads out of the temporary folder.
    EXPECT_TRUE(IsEntryOf(MakeTempFileName(temp, counter, u".JPG\\..\\..\\x"), temp));
}

// A name from a card or camera names an entry of its folder, or nothing is made.
TEST(ImageFiles, OnlyAnEntryOfTheFolderItselfIsInsideIt) {
    // The rows cover case-insensitive names, a trailing dot the file calls drop, escapes through
    // "..", subfolders, the folder itself written three ways, a sibling that only shares a prefix
    // ("Pictures") and a name with a colon. The folder may be given with or without its trailing
    // backslash, and a drive root works as a folder too.
    Machine machine;
    CreateDirectoryW(u"C:\\Pics", nullptr);
    struct Case {
        const char16_t* path;
        bool inside;
    };
    const Case kCases[] = {
        {u"C:\\Pics\\IMG.JPG", true},
        {u"c:\\PICS\\img.jpg", true},
        {u"C:\\Pics\\IMG.JPG.", true},  // the file calls drop the trailing dot
        {u"C:\\Pics\\..\\IMG.JPG", false},
        {u"C:\\Pics\\sub\\IMG.JPG", false},
        {u"C:\\Pics\\sub\\..\\..\\Windows\\IMG.JPG", false},
        {u"C:\\Pics\\.", false},
        {u"C:\\Pics\\", false},
        {u"C:\\Pics", false},
        {u"C:\\Pictures\\IMG.JPG", false},
        {u"C:\\Pics\\A:B", false},
    };
    for (const Case& c : kCases) EXPECT_EQ(IsEntryOf(c.path, u"C:\\Pics"), c.inside) << Utf16ToUtf8(c.path);
    EXPECT_TRUE(IsEntryOf(u"E:\\IMG.JPG", u"E:\\"));
    EXPECT_TRUE(IsEntryOf(u"C:\\Pics\\IMG.JPG", u"C:\\Pics\\"));
}

// Draws the record's cell at (10, 10) of a 148 x 116 canvas.
struct Cell {
    // The cell's rectangle, from 10 to 138 across and 10 to 106 down, is 128 x 96 with a 10-pixel
    // white margin of canvas around it.
    TestCanvas canvas{148, 116};
    explicit Cell(const Image& image) { image.Draw(canvas.dc(), RECT{10, 10, 138, 106}); }
};

// Formats a rectangle as "left,top-right,bottom", or "none" when InkBox found no pixel of that
// colour.
std::string Box(std::optional<RECT> r) {
    if (!r) return "none";
    return std::to_string(r->left) + "," + std::to_string(r->top) + "-" + std::to_string(r->right) + "," +
           std::to_string(r->bottom);
}

// The 300 x 400 thumbnail is 72 x 96, so the picture runs from 10 + 28 = 38 to 38 + 72 = 110
// (exclusive). Pixel 37 is the last band pixel, 109 the last picture pixel and 9 is outside the
// cell, on white.
TEST(ImageDraw, AThumbnailSitsCentredOnBlack) {
    Machine machine;
    MassStorageImage image(machine.Put(u"E:\\P.PNG", Png(300, 400, 9)), u"P");
    image.MakeThumbnail(128, 96);  // 72 x 96
    Cell cell(image);
    // Black bands of (128 - 72) / 2 = 28 pixels either side.
    EXPECT_EQ(cell.canvas.At(10, 50), RGB(0, 0, 0));
    EXPECT_EQ(cell.canvas.At(37, 50), RGB(0, 0, 0));
    EXPECT_NE(cell.canvas.At(38, 50), RGB(0, 0, 0));
    EXPECT_NE(cell.canvas.At(109, 50), RGB(0, 0, 0));
    EXPECT_EQ(cell.canvas.At(110, 50), RGB(0, 0, 0));
    EXPECT_EQ(cell.canvas.At(9, 50), RGB(255, 255, 255));
    EXPECT_EQ(Box(cell.canvas.InkBox(RGB(255, 0, 0))), "none");
}

// No thumbnail is ever made here; m_state is set directly to each state. A black frame sits on the
// cell's edges (10 and 137, since right 138 is exclusive) with white inside. The red diagonals
// appear only for eThumbnailReady and eFailed, crossing at (74, 58), the middle of 10..138 and
// 10..106.
TEST(ImageDraw, WithoutAThumbnailAFramedBoxAndACrossWhenItFailed) {
    Machine machine;
    MassStorageImage image(machine.Put(u"E:\\P.PNG", Png(8, 8)), u"P");
    for (int state : {Image::eNew, Image::ePrepared, Image::eTransferred, Image::eThumbnailReady, Image::eFailed}) {
        SCOPED_TRACE(state);
        image.m_state = state;
        Cell cell(image);
        const bool cross = state == Image::eThumbnailReady || state == Image::eFailed;
        EXPECT_EQ(cell.canvas.At(10, 60), RGB(0, 0, 0));   // the frame
        EXPECT_EQ(cell.canvas.At(137, 60), RGB(0, 0, 0));
        EXPECT_EQ(cell.canvas.At(40, 30), RGB(255, 255, 255));
        EXPECT_EQ(cell.canvas.At(74, 58) == RGB(255, 0, 0), cross);  // the middle of both lines
        // Both lines run corner to corner.
        for (POINT p : {POINT{12, 12}, POINT{135, 103}, POINT{135, 12}, POINT{12, 103}})
            EXPECT_EQ(cell.canvas.At(p.x, p.y) == RGB(255, 0, 0), cross);
    }
}

// m_tempPath is set by hand after CopyTo. DeleteTempCopy removes the file and forgets the path, so
// a file put at that name later survives the record's destruction.
TEST(ImageTempCopy, DeletingItFallsBackToTheSourceFile) {
    Machine machine;
    const std::u16string source = machine.Put(u"E:\\DCIM\\IMG_0001.JPG", Jpeg(64, 48));
    auto image = std::make_unique<MassStorageImage>(source, u"IMG_0001");
    const std::u16string temp = Machine::TempFolder() + u"KFY1.JPG";
    image->CopyTo(temp);
    image->m_tempPath = temp;
    EXPECT_EQ(image->GetLocalPath(), temp);

    image->DeleteTempCopy();
    EXPECT_FALSE(Machine::Exists(temp));
    EXPECT_EQ(image->GetLocalPath(), source);
    // A second transfer reads the card again.
    image->CopyTo(u"C:\\copy.jpg");
    EXPECT_EQ(Machine::Read(u"C:\\copy.jpg"), Machine::Read(source));

    // A file that took the temporary name since is not the record's to delete.
    machine.Put(temp, "someone else's");
    image.reset();
    EXPECT_TRUE(Machine::Exists(temp));
}

// Destroying a record that still holds m_tempPath deletes that file.
TEST(ImageTempCopy, TheRecordTakesItsTemporaryCopyAlongWhenItGoes) {
    Machine machine;
    auto image = std::make_unique<MassStorageImage>(machine.Put(u"E:\\A.JPG", Jpeg(8, 8)), u"A");
    const std::u16string temp = Machine::TempFolder() + u"KFY1.JPG";
    image->CopyTo(temp);
    image->m_tempPath = temp;
    image.reset();
    EXPECT_FALSE(Machine::Exists(temp));
}

}  // namespace
